// The seam between the portable core and the operating system.
//
// The engine, the upkeep logic and the protocol codec include this header and
// nothing of the system. Two implementations sit behind it: win32/ (the real
// thing) and posix/ (Linux, for native tests, sanitizers and benchmarks).
//
// Paths inside the core always have the Windows form: C:\Docs\a.txt, folders
// with a trailing backslash. On POSIX a drive map (drive_map.h) turns such a
// path into a directory of the host; any other path is used as it stands, so
// the engine's own files (db.dat and friends) may live at native paths.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace zq::platform {

// ---------------------------------------------------------------------------
// Directory listing

// File attribute bits, with the values the Windows listing uses.
enum Attribute : uint32_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
    // Junctions and symbolic links (Windows); POSIX lists links as files.
    kAttrReparsePoint = 0x400,
};

// One entry of a directory listing. Times are file times: 100-ns intervals
// since 1601-01-01 00:00 UTC (0 when the system has none).
struct DirEntry {
    std::string name;
    uint32_t attributes = 0;
    uint64_t creationTime = 0;
    uint64_t lastWriteTime = 0;
    uint64_t lastAccessTime = 0;
    uint64_t size = 0;  // full size; the index keeps its low 32 bits

    bool IsDirectory() const { return (attributes & kAttrDirectory) != 0; }
    bool IsHidden() const { return (attributes & kAttrHidden) != 0; }
    bool IsReparsePoint() const { return (attributes & kAttrReparsePoint) != 0; }
};

// Called once per entry; return false to stop the listing early.
using EntryVisitor = std::function<bool(const DirEntry&)>;

// Lists the entries of `folder` (ending with a backslash), "." and ".." and
// volume labels left out, in the order the system gives them. Returns false
// when the folder cannot be listed at all (gone, no access); a folder that
// lists nothing returns true.
bool ListFolder(const std::string& folder, const EntryVisitor& visit);

// Facts of one item read from a listing of its parent (a find-first on the
// item itself). `path` carries no trailing backslash. False if it is gone.
bool FindItem(const std::string& path, DirEntry& entry);

// True if `path` (trailing backslash optional) is an existing file or folder.
bool ItemExists(const std::string& path);

// ---------------------------------------------------------------------------
// Drives

enum class DriveType { None, Fixed, Removable, Optical, Network, Other };

// The type of drive `letter` (A to Z, either case) as the system reports it
// for its root directory; None when there is no such drive.
DriveType DriveTypeOf(char letter);

// Total and free bytes of drive `letter`. False when they cannot be read (no
// medium in the drive); the system's "insert a disk" dialogs never appear.
bool GetDriveSpace(char letter, uint64_t& totalBytes, uint64_t& freeBytes);

// ---------------------------------------------------------------------------
// Whole files (the engine's own data files)

bool FileExists(const std::string& path);
bool ReadWholeFile(const std::string& path, std::string& data);
// The same into a buffer that is never zero-filled first.
bool ReadWholeFileRaw(const std::string& path, std::unique_ptr<char[]>& data, size_t& size);
bool WriteWholeFile(const std::string& path, std::string_view data);
bool DeleteFileAt(const std::string& path);                         // true if gone afterwards
bool RenameFile(const std::string& from, const std::string& to);    // fails if `to` exists

// An open file of the system, closed when it goes. Each platform keeps its
// own kind of handle in it (a descriptor, a HANDLE); -1 stands for none on
// both.
class SystemFile {
public:
    SystemFile() = default;
    explicit SystemFile(intptr_t value) : value_(value) {}
    ~SystemFile() { Close(); }
    SystemFile(SystemFile&& other) noexcept : value_(std::exchange(other.value_, kNone)) {}
    SystemFile& operator=(SystemFile&& other) noexcept {
        if (this != &other) {
            Close();
            value_ = std::exchange(other.value_, kNone);
        }
        return *this;
    }

    explicit operator bool() const { return value_ != kNone; }
    intptr_t Get() const { return value_; }
    // False when the system reports a failure on closing (data written may
    // be lost); true when there was nothing to close.
    bool Close();

private:
    static constexpr intptr_t kNone = -1;
    intptr_t value_ = kNone;
};

// A file read from the start piece by piece. Every call reports failure
// instead of throwing.
class FileReader {
public:

    // Opens a regular file for reading; `size` gets its length.
    bool Open(const std::string& path, uint64_t& size);
    // Reads up to `size` bytes; the count read, 0 at the end, -1 on failure.
    int64_t Read(void* data, size_t size);

private:
    SystemFile file_;
};

// Files that must never be seen half written (the engine's own data) are
// written under a temporary name beside their target, the target's name with
// this appended, flushed to the disk and renamed over the target in one step:
// whenever the writer dies, the target is its old or its new content, whole.
inline constexpr char kTemporarySuffix[] = "1";

// Replaces `to` by a copy of `from` in that way. False (and `to` as it was)
// when anything fails.
bool CopyFileOver(const std::string& from, const std::string& to);

// A file written piece by piece. Every call reports failure instead of
// throwing.
class FileWriter {
public:
    FileWriter() = default;
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Creates `path`, replacing any existing file, and writes straight into it.
    bool Open(const std::string& path);
    // Writes a temporary file beside `path` that Close puts in its place
    // (kTemporarySuffix above); until then `path` keeps its old content. A
    // writer that fails or is never closed removes the temporary file.
    bool OpenReplacing(const std::string& path);
    bool Write(const void* data, size_t size);
    // Flushes (to the disk, and renames into place, for OpenReplacing);
    // false if anything written was lost.
    bool Close();
    bool IsOpen() const { return static_cast<bool>(file_); }

private:
    bool Flush();
    bool OpenFile(const std::string& path);
    SystemFile file_;
    std::string buffer_;
    std::string target_;     // OpenReplacing: the file to replace
    std::string temporary_;  // and the one written meanwhile
    bool failed_ = false;
};

// ---------------------------------------------------------------------------
// Time

// A date-time: days since 1899-12-30 00:00 local time, the fraction being the
// time of day; 0 stands for no time.
using DateTime = double;

// Turns a file time into local time and then into a date-time.
DateTime FileTimeToDateTime(uint64_t fileTime);

// Where "now" comes from. Tests install their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime Now() const = 0;
};

const Clock& CurrentClock();
// Installs `clock` (nullptr restores the system clock); returns the previous.
const Clock* SetClock(const Clock* clock);

inline DateTime Now() { return CurrentClock().Now(); }

// ---------------------------------------------------------------------------
// 8-bit text (the system code page on Windows, UTF-8 on POSIX)

// The key text is compared by, the same on every system: the UTF-8 text
// with every letter of every script in one case and canonically equivalent
// spellings alike (a letter typed with its accent equals the letter
// followed by a combining accent). ASCII text keeps its length; other text
// may change it.
std::string LowerCase(std::string_view text);
void LowerCaseInPlace(std::string& text);

// Upper-case and lower-case tests of one ASCII letter.
bool IsUpperChar(unsigned char c);
bool IsLowerChar(unsigned char c);

// Text of the files older versions wrote, in the ANSI code page, as UTF-8:
// the system's code page on Windows, Windows-1252 elsewhere (so that tests
// can make such files on any system).
std::string AnsiToUtf8(std::string_view text);

// Conversions between the 8-bit text and UTF-16.
std::string FromUtf16(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);

}  // namespace zq::platform
