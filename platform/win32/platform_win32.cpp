// Win32 side of the platform seam. 8-bit text is UTF-8 throughout: every
// call that takes or gives a name is the -W variant, converted at the seam.
// Only old files are read in the ANSI code page (AnsiToUtf8).
#include <windows.h>

#include <atomic>
#include <climits>
#include <memory>
#include <new>

#include "platform/platform.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace zq::platform {
namespace {

// Keeps the "insert a disk" and similar system dialogs away while touching a
// drive that may have no medium. Per thread, so that the scan thread and the
// user-interface thread never undo each other's mode.
class QuietDriveErrors {
public:
    QuietDriveErrors() {
        // When the mode could not be set, `old_` holds nothing worth restoring, so the destructor
        // must leave the thread's mode alone.
        if (!SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_)) {
            restore_ = false;
        }
    }
    ~QuietDriveErrors() {
        if (restore_) SetThreadErrorMode(old_, nullptr);
    }
    QuietDriveErrors(const QuietDriveErrors&) = delete;
    QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

private:
    DWORD old_ = 0;
    bool restore_ = true;
};


uint64_t ToUint64(const FILETIME& ft) {
    // Widened before the shift, which would otherwise lose the high half: high 1 and low 2 give
    // 4294967298.
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

void FillEntry(const WIN32_FIND_DATAW& fd, DirEntry& entry) {
    entry.name = FromUtf16(reinterpret_cast<const char16_t*>(fd.cFileName));
    entry.attributes = fd.dwFileAttributes;
    entry.creationTime = ToUint64(fd.ftCreationTime);
    entry.lastWriteTime = ToUint64(fd.ftLastWriteTime);
    entry.lastAccessTime = ToUint64(fd.ftLastAccessTime);
    entry.size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
}

bool IsDotOrDotDot(const wchar_t* name) {
    // Matches exactly "." and ".."; a name such as ".git" fails at its second character and is
    // listed.
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// "X:\" stays as it is (a root needs its backslash); other paths lose theirs.
std::string WithoutTrailingBackslash(const std::string& path) {
    std::string p = path;
    while (p.size() > 3 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    return p;
}

bool DriveRoot(char letter, wchar_t root[4]) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    // `root` is written after this test, so a refused letter leaves it untouched. 'c' gives "C:\"
    // with its terminator, filling all four places.
    if (letter < 'A' || letter > 'Z') return false;
    root[0] = static_cast<wchar_t>(letter);
    root[1] = L':';
    root[2] = L'\\';
    root[3] = 0;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Directory listing

bool ListFolder(const std::string& folder, const EntryVisitor& visit) {
    std::string pattern = folder;
    if (pattern.empty()) return false;
    if (pattern.back() != '\\') pattern.push_back('\\');
    pattern += "*.*";

    // Stays in force for the whole listing, since the medium can vanish between two reads as well
    // as before the first.
    QuietDriveErrors quiet;
    WIN32_FIND_DATAW fd;
    // Basic info skips the 8.3 names we never use; large fetch cuts round trips.
    win32::UniqueFindHandle find(FindFirstFileExW(Widen(pattern).c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) {
        // An empty root has no "." entry, so nothing matches: still a folder.
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    // One entry serves the whole loop and is overwritten each round, so a visitor that keeps
    // anything must copy it.
    DirEntry entry;
    do {
        // In a do-while loop, `continue` goes to the condition, so the search still moves on to
        // the next item.
        if (IsDotOrDotDot(fd.cFileName)) continue;
        // Volume labels are not items of the folder; an entry that also carries the directory bit
        // is kept.
        if ((fd.dwFileAttributes & kAttrVolume) && !(fd.dwFileAttributes & kAttrDirectory)) continue;
        FillEntry(fd, entry);
        // A visitor that returns false ends the listing early, which still counts as success.
        if (!visit(entry)) break;
    } while (FindNextFileW(find.Get(), &fd));
    return true;
}

bool FindItem(const std::string& path, DirEntry& entry) {
    std::string p = WithoutTrailingBackslash(path);
    // A wildcard would answer for some other item; a root has no entry.
    if (p.empty() || p.find_first_of("*?") != std::string::npos || p.back() == '\\') return false;
    QuietDriveErrors quiet;
    WIN32_FIND_DATAW fd;
    // A search rather than an attribute query, because it also yields the times, the size and the
    // name as the disk spells it. "C:\Data\" is looked up as "C:\Data".
    win32::UniqueFindHandle find(FindFirstFileW(Widen(p).c_str(), &fd));
    if (!find) return false;
    FillEntry(fd, entry);
    return true;
}

bool ItemExists(const std::string& path) {
    if (path.empty()) return false;
    QuietDriveErrors quiet;
    // Files and folders both count, and so does a root, which keeps its backslash here and needs
    // no directory entry, unlike in FindItem.
    return GetFileAttributesW(Widen(WithoutTrailingBackslash(path)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// ---------------------------------------------------------------------------
// Drives

DriveType DriveTypeOf(char letter) {
    wchar_t root[4];
    if (!DriveRoot(letter, root)) return DriveType::None;
    switch (GetDriveTypeW(root)) {
        case DRIVE_FIXED: return DriveType::Fixed;
        case DRIVE_REMOVABLE: return DriveType::Removable;
        case DRIVE_CDROM: return DriveType::Optical;
        case DRIVE_REMOTE: return DriveType::Network;
        case DRIVE_RAMDISK: return DriveType::Other;
        default: return DriveType::None;  // DRIVE_NO_ROOT_DIR, DRIVE_UNKNOWN
    }
}

bool GetDriveSpace(char letter, uint64_t& totalBytes, uint64_t& freeBytes) {
    wchar_t root[4];
    if (!DriveRoot(letter, root)) return false;
    QuietDriveErrors quiet;
    // The free space reported is that of the whole volume; `freeToCaller` may be smaller under a
    // disk quota and is not used. The outputs are untouched on failure.
    ULARGE_INTEGER freeToCaller, total, totalFree;
    if (!GetDiskFreeSpaceExW(root, &freeToCaller, &total, &totalFree)) return false;
    totalBytes = total.QuadPart;
    freeBytes = totalFree.QuadPart;
    return true;
}

// ---------------------------------------------------------------------------
// Whole files

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    DWORD attrs = GetFileAttributesW(Widen(path).c_str());
    // A folder of that name does not count as a file.
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool SystemFile::Close() {
    if (value_ == kNone) return true;
    // The value is emptied before the handle is closed, so a second Close finds none and returns
    // true instead of closing a handle number that may have been reused.
    return CloseHandle(reinterpret_cast<HANDLE>(std::exchange(value_, kNone))) != 0;
}

namespace {

HANDLE Handle(const SystemFile& file) { return reinterpret_cast<HANDLE>(file.Get()); }

// CreateFileW's answer, INVALID_HANDLE_VALUE (-1) being none.
SystemFile Owned(HANDLE h) { return SystemFile(reinterpret_cast<intptr_t>(h)); }

// A file on a disk opened for reading from the start, with its length; none
// when it cannot be opened or is a device or pipe.
SystemFile OpenForReading(const std::string& path, uint64_t& size) {
    // Sharing everything, deletion included, lets other programs write, rename or delete the file
    // while it is being read.
    SystemFile file = Owned(CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER length;
    // `size` is set only past these tests; on an early return the opened handle is closed by its
    // owner.
    if (!file || !GetFileSizeEx(Handle(file), &length) || length.QuadPart < 0 ||
        GetFileType(Handle(file)) != FILE_TYPE_DISK) {
        return {};
    }
    size = static_cast<uint64_t>(length.QuadPart);
    return file;
}

// Reads exactly `size` bytes; false on a failure or when the file shrank
// under us.
bool ReadFully(const SystemFile& file, char* data, size_t size) {
    while (size > 0) {
        // ReadFile takes a 32-bit count, so large files go in pieces of at most 1 GiB: 2.5 GiB
        // takes requests of 1, 1 and 0.5. Zero bytes read means the end came too early.
        const DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD n = 0;
        if (!ReadFile(Handle(file), data, want, &n, nullptr) || n == 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& data) {
    data.clear();
    uint64_t size = 0;
    const SystemFile file = OpenForReading(path, size);
    // The comparison matters where size_t is 32 bits: a longer file is refused instead of having
    // its length cut by the cast.
    if (!file || size > SIZE_MAX) return false;
    try {
        // A file too large for memory is an ordinary failure to the caller, not an exception.
        data.resize(static_cast<size_t>(size));
    } catch (...) {
        return false;
    }
    if (ReadFully(file, data.data(), data.size())) return true;
    // A partly read file is not handed out.
    data.clear();
    return false;
}

bool ReadWholeFileRaw(const std::string& path, std::unique_ptr<char[]>& data, size_t& size) {
    data.reset();
    size = 0;
    uint64_t length = 0;
    const SystemFile file = OpenForReading(path, length);
    if (!file || length >= SIZE_MAX) return false;
    // The extra byte, not counted in `size`, gives even an empty file a buffer of its own;
    // refusing a length of SIZE_MAX above keeps the sum from wrapping to 0.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
    if (!buffer || !ReadFully(file, buffer.get(), static_cast<size_t>(length))) return false;
    // The outputs are filled last, so every failure leaves them null and 0.
    data = std::move(buffer);
    size = static_cast<size_t>(length);
    return true;
}

bool FileReader::Open(const std::string& path, uint64_t& size) {
    // A reader that is already open refuses and keeps its file.
    if (file_) return false;
    file_ = OpenForReading(path, size);
    return static_cast<bool>(file_);
}

int64_t FileReader::Read(void* data, size_t size) {
    if (!file_) return -1;
    DWORD n = 0;
    // One call reads at most 1 GiB and may return less than asked; callers loop until 0, the end
    // of the file, or -1, a failure.
    const DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (!ReadFile(Handle(file_), data, want, &n, nullptr)) return -1;
    return n;
}

bool WriteWholeFile(const std::string& path, std::string_view data) {
    FileWriter writer;
    // The steps stop at the first failure. Close is part of the result because the last buffered
    // bytes are written there.
    return writer.Open(path) && writer.Write(data.data(), data.size()) && writer.Close();
}

bool CopyFileOver(const std::string& from, const std::string& to) {
    // The copy is built beside the target, so the final rename stays in one folder and the target
    // keeps its old content until then. A leftover temporary file is overwritten.
    const std::string temporary = to + kTemporarySuffix;
    bool ok = CopyFileW(Widen(from).c_str(), Widen(temporary).c_str(), FALSE) != 0;
    if (ok) {
        // The copy reaches the disk before it takes the target's place.
        win32::UniqueFileHandle file(CreateFileW(Widen(temporary).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        // The handle must be gone before the move, and this block's end closes it: it does not
        // share delete access, so the rename would be refused.
        ok = static_cast<bool>(file) && FlushFileBuffers(file.Get());
    }
    ok = ok &&
         MoveFileExW(Widen(temporary).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(Widen(temporary).c_str());
    return ok;
}

bool DeleteFileAt(const std::string& path) {
    if (DeleteFileW(Widen(path).c_str())) return true;
    DWORD error = GetLastError();
    // The goal is that the file is gone, so one that was not there counts as success.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool RenameFile(const std::string& from, const std::string& to) {
    return MoveFileW(Widen(from).c_str(), Widen(to).c_str()) != 0;
}

// ---------------------------------------------------------------------------
// FileWriter: our own buffer in front of WriteFile.

namespace {

constexpr size_t kWriterBuffer = 1 << 20;

bool WriteAll(HANDLE h, const char* data, size_t size) {
    while (size > 0) {
        DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD n = 0;
        // No progress counts as failure, which also keeps the loop from running forever.
        if (!WriteFile(h, data, chunk, &n, nullptr) || n == 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

// Like the POSIX writer: closes without flushing, so a save that never
// reached Close leaves a short file rather than one that looks complete (and
// no temporary file at all).
FileWriter::~FileWriter() {
    if (!file_) return;
    // Closed before the deletion, which the open handle's share mode would block.
    file_.Close();
    if (!temporary_.empty()) DeleteFileW(Widen(temporary_).c_str());
}

bool FileWriter::OpenFile(const std::string& path) {
    file_ = Owned(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) return false;
    failed_ = false;
    buffer_.clear();
    try {
        // The capacity obtained here is the threshold that Write works with; clearing the buffer
        // later does not give it up.
        buffer_.reserve(kWriterBuffer);
    } catch (...) {
        // Unbuffered then: Write sends each piece straight through.
    }
    return true;
}

bool FileWriter::Flush() {
    // A failure sticks: nothing more is written after it, and the buffer is dropped so that Close
    // does not try the same bytes again.
    if (!failed_ && !buffer_.empty() && !WriteAll(Handle(file_), buffer_.data(), buffer_.size())) failed_ = true;
    buffer_.clear();
    return !failed_;
}

bool FileWriter::Write(const void* data, size_t size) {
    if (!file_ || failed_) return false;
    // With a capacity of 1048576 and 1000000 bytes waiting, a piece of 100000 does not fit: the
    // waiting bytes go out first and the piece then starts a fresh buffer.
    if (buffer_.size() + size > buffer_.capacity() && !Flush()) return false;
    // The buffer is empty whenever this branch is taken, since any waiting byte plus a piece this
    // large would have forced the flush above. Writing directly therefore keeps the order of the
    // bytes.
    if (size >= buffer_.capacity()) {
        if (!WriteAll(Handle(file_), static_cast<const char*>(data), size)) failed_ = true;
        return !failed_;
    }
    buffer_.append(static_cast<const char*>(data), size);
    return true;
}

bool FileWriter::Close() {
    if (!file_) return false;
    bool ok = Flush();
    // The data must be on the disk before the rename, or a power loss could leave the target's
    // name on an incomplete file. Files written in place skip this cost.
    if (ok && !temporary_.empty() && !FlushFileBuffers(Handle(file_))) ok = false;
    // Closed even after a failure, and before the move, which the open handle would block.
    if (!file_.Close()) ok = false;
    if (temporary_.empty()) return ok;
    if (ok && !MoveFileExW(Widen(temporary_).c_str(), Widen(target_).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
    }
    // After any failure the temporary file goes and the old target stays as it was.
    if (!ok) DeleteFileW(Widen(temporary_).c_str());
    temporary_.clear();
    target_.clear();
    return ok;
}

// ---------------------------------------------------------------------------
// Time

namespace {

DateTime LocalFileTimeToDateTime(uint64_t local) {
    // A file time counts units of 100 ns, 864000000000 to a day, so the result is in days with the
    // time of day as the fraction: 94353120000000000 gives 0.0, and 432000000000 more gives 0.5.
    return static_cast<double>(local) / 864000000000.0 - 109205.0;
}

class SystemClock final : public Clock {
public:
    DateTime Now() const override {
        SYSTEMTIME st;
        // Already local time, so it goes straight to the conversion without the time-zone step of
        // FileTimeToDateTime.
        GetLocalTime(&st);
        FILETIME ft;
        if (!SystemTimeToFileTime(&st, &ft)) return 0;
        return LocalFileTimeToDateTime(ToUint64(ft));
    }
};

const SystemClock kSystemClock;
// Never null, as SetClock turns null into the system clock; CurrentClock relies on that. The clock
// is not owned and must outlive its use here.
std::atomic<const Clock*> gClock{&kSystemClock};

}  // namespace

DateTime FileTimeToDateTime(uint64_t fileTime) {
    FILETIME utc;
    utc.dwLowDateTime = static_cast<DWORD>(fileTime);
    utc.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
    FILETIME local;
    // Windows applies the daylight-saving offset in force now, not the one of the file's date, so
    // a summer time read in winter can be an hour off. If the conversion fails, the UTC value is
    // used.
    if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
    return LocalFileTimeToDateTime(ToUint64(local));
}

const Clock& CurrentClock() { return *gClock.load(); }

const Clock* SetClock(const Clock* clock) {
    // Returns the clock that was in place, so that a caller can put it back afterwards.
    return gClock.exchange(clock ? clock : &kSystemClock);
}

// ---------------------------------------------------------------------------
// 8-bit text: the system ANSI code page.

std::string AnsiToUtf8(std::string_view text) {
    std::string out;
    // The system calls take lengths as int, so longer text gives an empty result instead of a
    // wrapped length.
    if (text.empty() || text.size() > INT_MAX) return out;
    const int len = static_cast<int>(text.size());
    // Windows has no direct step from the ANSI code page to UTF-8, so the text passes through
    // UTF-16. Each step is called twice: first without a buffer to learn the length, then to
    // convert.
    const int wideLen = MultiByteToWideChar(CP_ACP, 0, text.data(), len, nullptr, 0);
    if (wideLen <= 0) return out;
    std::wstring wide(static_cast<size_t>(wideLen), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), len, wide.data(), wideLen);
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLen, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLen, out.data(), n, nullptr, nullptr);
    return out;
}

std::string FromUtf16(std::u16string_view text) {
    std::string out;
    if (text.empty() || text.size() > INT_MAX) return out;
    const auto* src = reinterpret_cast<const wchar_t*>(text.data());
    int len = static_cast<int>(text.size());
    // The length is passed explicitly, so the text needs no terminator and none is counted. One
    // UTF-16 unit can need up to three bytes: "é" takes two.
    int n = WideCharToMultiByte(CP_UTF8, 0, src, len, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return out;
    try {
        out.resize(static_cast<size_t>(n));
    } catch (...) {
        // Running out of memory looks like a failed conversion: empty text, no exception.
        return std::string();
    }
    n = WideCharToMultiByte(CP_UTF8, 0, src, len, out.data(), n, nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

std::u16string ToUtf16(std::string_view text) {
    std::u16string out;
    if (text.empty() || text.size() > INT_MAX) return out;
    int len = static_cast<int>(text.size());
    // With no flags set, malformed UTF-8 is replaced rather than refused, so a name with bad bytes
    // does not convert back to the same bytes.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), len, nullptr, 0);
    if (n <= 0) return out;
    try {
        out.resize(static_cast<size_t>(n));
    } catch (...) {
        return std::u16string();
    }
    n = MultiByteToWideChar(CP_UTF8, 0, text.data(), len, reinterpret_cast<wchar_t*>(out.data()), n);
    // Trimmed to what the second call really wrote, or to nothing if it failed, so no zero filler
    // is left in the text.
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

}  // namespace zq::platform
