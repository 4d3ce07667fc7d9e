// POSIX side of the platform seam: Linux, used for native tests, sanitizer
// runs, benchmarks and the zq command line.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwctype>

#include <memory>

#include "platform/drive_map.h"
#include "platform/platform.h"

namespace zq::platform {
namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;

uint64_t ToFileTime(const struct timespec& ts) {
    // A time before 1601 has no unsigned file time and becomes 0.
    if (ts.tv_sec < -11644473600LL) return 0;
    // A negative tv_sec wraps in the cast, and the unsigned sum wraps back: -1 second gives the
    // epoch constant minus 10000000.
    return kUnixEpochAsFileTime + static_cast<uint64_t>(ts.tv_sec) * 10000000ULL +
           static_cast<uint64_t>(ts.tv_nsec) / 100;
}

// Keeps a lone "/". Elsewhere a trailing slash would make lstat and statx follow a symbolic link,
// and would leave FindItem with an empty name.
std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

// Fills an entry from the item's metadata. Creation time is the birth time
// where the file system keeps one, else the change time.
bool StatEntry(int dirFd, const char* name, DirEntry& entry) {
    struct statx sx;
    // Describes a symbolic link itself, not its target, and does not trigger an automount just to
    // list a folder.
    if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
              STATX_TYPE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME,
              &sx) != 0) {
        return false;
    }
    entry.attributes = 0;
    if (S_ISDIR(sx.stx_mode)) entry.attributes |= kAttrDirectory;
    else entry.attributes |= kAttrArchive;
    // Looks at the first character of what was passed. That is right for the bare names ListFolder
    // gives; FindItem passes a whole path and sets the flag again itself.
    if (name[0] == '.') entry.attributes |= kAttrHidden;
    // Read-only means that no write bit is set for owner, group or others; the caller's own rights
    // play no part.
    if ((sx.stx_mode & 0222) == 0) entry.attributes |= kAttrReadOnly;
    auto ft = [](const struct statx_timestamp& t) {
        struct timespec ts{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)};
        return ToFileTime(ts);
    };
    entry.lastWriteTime = ft(sx.stx_mtime);
    entry.lastAccessTime = ft(sx.stx_atime);
    entry.creationTime = (sx.stx_mask & STATX_BTIME) ? ft(sx.stx_btime) : ft(sx.stx_ctime);
    entry.size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Directory listing

bool ListFolder(const std::string& folder, const EntryVisitor& visit) {
    std::string native = NativePath(folder);
    if (native.empty()) return false;
    int fd = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // From here the stream owns fd and closedir closes it, so fd is closed by hand only when
    // fdopendir fails. StatEntry may use fd as long as the stream lives.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
    if (!dir) {
        close(fd);
        return false;
    }
    // One entry is refilled for each item, so a reference to it holds its values only during that
    // visit.
    DirEntry entry;
    while (struct dirent* d = readdir(dir.get())) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (!StatEntry(fd, name, entry)) continue;  // vanished meanwhile
        entry.name.assign(name);
        // A visitor ends the listing by returning false; the result is still true, as only a
        // folder that cannot be opened is a failure.
        if (!visit(entry)) break;
    }
    return true;
}

bool FindItem(const std::string& path, DirEntry& entry) {
    std::string native = StripTrailingSlashes(NativePath(path));
    if (native.empty()) return false;
    size_t slash = native.find_last_of('/');
    std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    if (!StatEntry(AT_FDCWD, native.c_str(), entry)) return false;
    // Hidden follows the item's own name, not the path.
    entry.attributes &= ~kAttrHidden;
    if (!name.empty() && name[0] == '.') entry.attributes |= kAttrHidden;
    entry.name = name;
    return true;
}

bool ItemExists(const std::string& path) {
    std::string native = StripTrailingSlashes(NativePath(path));
    struct stat st;
    // lstat, so a link whose target is gone still counts as an item.
    return !native.empty() && lstat(native.c_str(), &st) == 0;
}

// ---------------------------------------------------------------------------
// Whole files

bool FileExists(const std::string& path) {
    struct stat st;
    // stat follows links, unlike ItemExists: a link to a regular file counts, a dangling one does
    // not.
    return stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SystemFile::Close() {
    if (value_ == kNone) return true;
    // The value is reset before close runs, so a descriptor is not closed a second time even when
    // close reports an error.
    return close(static_cast<int>(std::exchange(value_, kNone))) == 0;
}

namespace {

int Fd(const SystemFile& file) { return static_cast<int>(file.Get()); }

// A regular file opened for reading, with its length; none when it cannot be
// opened or is not a regular file.
SystemFile OpenRegular(const std::string& path, uint64_t& size) {
    SystemFile file(open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    // Type and length come from the open descriptor, not from the path, so they belong to the very
    // file that is read even if the path is replaced meanwhile.
    if (!file || fstat(Fd(file), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    size = static_cast<uint64_t>(st.st_size);
    return file;
}

// Reads exactly `size` bytes; false on a failure or an early end.
bool ReadFully(const SystemFile& file, char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        // read may deliver less than asked, so the loop goes on from where it stopped. A signal
        // only repeats the call; 0 means that the file ended before `size` bytes.
        ssize_t n = read(Fd(file), data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& data) {
    uint64_t size = 0;
    SystemFile file = OpenRegular(path, size);
    bool ok = static_cast<bool>(file);
    if (ok) {
        // A file too large for memory makes resize throw; that becomes an ordinary false, with
        // `data` left empty.
        try {
            data.resize(static_cast<size_t>(size));
        } catch (...) {
            ok = false;
        }
    }
    ok = ok && ReadFully(file, data.data(), data.size());
    if (!ok) data.clear();
    return ok;
}

bool ReadWholeFileRaw(const std::string& path, std::unique_ptr<char[]>& data, size_t& size) {
    uint64_t length = 0;
    SystemFile file = OpenRegular(path, length);
    if (!file) return false;
    size = static_cast<size_t>(length);
    // An empty file still gets one byte, so `data` is not null after success. The memory is left
    // uninitialized because ReadFully overwrites it.
    data = std::make_unique_for_overwrite<char[]>(size ? size : 1);
    if (ReadFully(file, data.get(), size)) return true;
    data.reset();
    return false;
}

bool FileReader::Open(const std::string& path, uint64_t& size) {
    // A reader that already has a file refuses another and keeps its place in the first.
    if (file_) return false;
    file_ = OpenRegular(path, size);
    return static_cast<bool>(file_);
}

// Gives the bytes read, which may be fewer than `size`, 0 at the end of the file, or -1 on failure
// or when nothing is open.
int64_t FileReader::Read(void* data, size_t size) {
    if (!file_) return -1;
    for (;;) {
        ssize_t n = read(Fd(file_), data, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

bool WriteWholeFile(const std::string& path, std::string_view data) {
    FileWriter writer;
    // Close belongs to the result: small data is still in the buffer until then, so a full disk
    // may show only there.
    return writer.Open(path) && writer.Write(data.data(), data.size()) && writer.Close();
}

bool CopyFileOver(const std::string& from, const std::string& to) {
    uint64_t size = 0;
    SystemFile in = OpenRegular(from, size);
    if (!in) return false;
    FileWriter out;
    if (!out.OpenReplacing(to)) return false;
    // Through memory in large pieces: the writer owns the descriptor, and
    // the copy must reach the disk before it takes the target's place.
    constexpr size_t kPiece = 1 << 20;
    std::unique_ptr<char[]> piece = std::make_unique_for_overwrite<char[]>(kPiece);
    // Copies the length seen at opening: bytes appended later are left out, and a file that
    // shrinks makes the copy fail.
    for (uint64_t left = size; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, kPiece));
        if (!ReadFully(in, piece.get(), n) || !out.Write(piece.get(), n)) return false;
        left -= n;
    }
    return out.Close();  // a writer left open removes its temporary file
}

bool DeleteFileAt(const std::string& path) {
    // A file that is already gone counts as deleted.
    return unlink(NativePath(path).c_str()) == 0 || errno == ENOENT;
}

bool RenameFile(const std::string& from, const std::string& to) {
    std::string nativeTo = NativePath(to);
    struct stat st;
    // rename would replace an existing target without a word, so a target that is there, even a
    // dangling link, is refused first.
    if (lstat(nativeTo.c_str(), &st) == 0) return false;  // same rule as MoveFile
    return rename(NativePath(from).c_str(), nativeTo.c_str()) == 0;
}

// ---------------------------------------------------------------------------
// FileWriter: a plain descriptor with our own buffer.

namespace {
constexpr size_t kWriterBuffer = 1 << 20;
}  // namespace

// Reached with an open file only when Close was not called: buffered bytes are dropped, and a
// temporary file is removed so that the target keeps its old content.
FileWriter::~FileWriter() {
    if (!file_) return;
    file_.Close();
    if (!temporary_.empty()) unlink(NativePath(temporary_).c_str());
}

bool FileWriter::OpenFile(const std::string& path) {
    file_ = SystemFile(open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file_) return false;
    failed_ = false;
    buffer_.clear();
    buffer_.reserve(kWriterBuffer);
    return true;
}

// A failure sticks in failed_ until the next OpenFile, so later writes are refused instead of
// leaving a gap. The buffer is emptied either way.
bool FileWriter::Flush() {
    size_t done = 0;
    while (!failed_ && done < buffer_.size()) {
        ssize_t n = write(Fd(file_), buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failed_ = true;
        else done += static_cast<size_t>(n);
    }
    buffer_.clear();
    return !failed_;
}

bool FileWriter::Write(const void* data, size_t size) {
    if (!file_ || failed_) return false;
    // Flushes first when the new bytes would not fit: with 1000000 bytes held, 100000 more would
    // pass 1048576, so the old ones go out and the new ones are then buffered.
    if (buffer_.size() + size > kWriterBuffer && !Flush()) return false;
    if (size >= kWriterBuffer) {
        // The buffer is empty here: had it held anything, the sum above would have passed the
        // limit and flushed it. So assign overwrites nothing unwritten.
        buffer_.assign(static_cast<const char*>(data), size);
        return Flush();
    }
    buffer_.append(static_cast<const char*>(data), size);
    return true;
}

bool FileWriter::Close() {
    if (!file_) return false;
    bool ok = Flush();
    // The data must be on disk before the rename below, or a crash could leave the target's name
    // on incomplete content. Plain files skip this cost.
    if (ok && !temporary_.empty() && fdatasync(Fd(file_)) != 0) ok = false;
    // Closes even after a failure, so the descriptor is released in every case.
    if (!file_.Close()) ok = false;
    if (temporary_.empty()) return ok;
    const std::string temporary = NativePath(temporary_);
    if (ok && rename(temporary.c_str(), NativePath(target_).c_str()) != 0) ok = false;
    // On failure only the temporary file goes; the target has not been touched.
    if (!ok) unlink(temporary.c_str());
    // Cleared so that a later plain opening of this writer is not taken for a replacement.
    temporary_.clear();
    target_.clear();
    return ok;
}

// ---------------------------------------------------------------------------
// Time

namespace {

// Seconds east of UTC now. Windows converts file times with the bias in force
// now (not at the file's date), and so do we, so both builds agree.
long CurrentUtcOffset() {
    time_t now = time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local)) return 0;
    // In seconds, with daylight saving time included when it is in force.
    return local.tm_gmtoff;
}

class SystemClock final : public Clock {
public:
    DateTime Now() const override {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        return FileTimeToDateTime(ToFileTime(ts));
    }
};

const SystemClock kSystemClock;
// Holds the clock without owning it: one given to SetClock must live until it has been replaced
// and no caller still uses it.
std::atomic<const Clock*> gClock{&kSystemClock};

}  // namespace

DateTime FileTimeToDateTime(uint64_t fileTime) {
    // The offset is in seconds, file times in 100-ns steps, hence the factor of 10000000.
    int64_t local = static_cast<int64_t>(fileTime) + static_cast<int64_t>(CurrentUtcOffset()) * 10000000LL;
    if (local < 0) local = 0;
    // Turns 100-ns steps into days and moves day 0 to 1899-12-30. At offset 0 the Unix epoch gives
    // 134774 - 109205 = 25569.
    return static_cast<double>(local) / 864000000000.0 - 109205.0;
}

const Clock& CurrentClock() { return *gClock.load(); }

const Clock* SetClock(const Clock* clock) {
    // Returns the clock in force before, so a caller can put it back; null brings back the system
    // clock, so CurrentClock has one to return.
    return gClock.exchange(clock ? clock : &kSystemClock);
}

// ---------------------------------------------------------------------------
// Text: UTF-8 (the key text is compared by is text_key.cpp's).

namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 if malformed.
size_t DecodeUtf8(const unsigned char* s, size_t n, char32_t& cp) {
    unsigned char c = s[0];
    // The leading bits give the length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4. A
    // continuation byte in first place gives 0. The caller must pass at least one byte.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || len > n) return 0;
    if (len == 1) {
        cp = c;
        return 1;
    }
    // The mask keeps the payload bits of the lead byte. For C3 A9 it is 0x1F, leaving 3; the loop
    // then makes 3 << 6 | 0x29 = 0xE9.
    cp = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        if ((s[k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    return len;
}

// `out` needs room for 4 bytes. U+20AC, for example, becomes E2 82 AC.
size_t EncodeUtf8(char32_t cp, unsigned char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

}  // namespace

std::string AnsiToUtf8(std::string_view text) {
    // Windows-1252: 0x80 to 0x9F as the code page has them (its five unused
    // bytes as the C1 controls, as Windows reads them), the rest Latin-1.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::u16string wide;
    wide.reserve(text.size());
    for (const char c : text) {
        // char may be signed; without the cast, bytes from 0x80 up could turn negative and miss
        // the table.
        const auto b = static_cast<unsigned char>(c);
        wide.push_back(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char16_t>(b));
    }
    return FromUtf16(wide);
}

std::string FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The low half is then skipped.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = '?';  // lone surrogate, as the code page conversion would
        }
        unsigned char buf[4];
        out.append(reinterpret_cast<char*>(buf), EncodeUtf8(cp, buf));
    }
    return out;
}

std::u16string ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input, as no sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        size_t len = DecodeUtf8(s + i, text.size() - i, cp);
        if (len == 0) {
            // A malformed sequence costs one byte and gives one '?'. Decoding tries again at the
            // next byte, so a valid character after it is kept and the loop moves on.
            cp = u'?';
            len = 1;
        }
        if (cp >= 0x10000) {
            // The reverse of the joining in FromUtf16: 0x1F600 leaves 0xF600, which splits into
            // D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

}  // namespace zq::platform
