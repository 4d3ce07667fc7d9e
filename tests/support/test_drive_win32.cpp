// Windows side of TestDrive: the letters that scripts/wine-env.sh maps in the
// test prefix. Each test claims the letter of its kind and starts from an
// empty drive.
#include <windows.h>
#include <winioctl.h>

#include <stdexcept>

#include "platform/platform.h"
#include "tests/support/test_drive.h"

namespace zq::test {
namespace {

char LetterFor(DriveKind kind) {
    switch (kind) {
        case DriveKind::Fixed: return 'T';
        case DriveKind::SecondFixed: return 'P';
        case DriveKind::Removable: return 'R';
        case DriveKind::Optical: return 'O';
        case DriveKind::NoMedia: return 'N';
    }
    return 'T';
}

// The host's name of a Windows path (Wine's own call); empty when not
// under Wine or unknown.
std::string HostName(const std::string& windowsPath) {
    using UnixName = char*(CDECL*)(const WCHAR*);
    static const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return {};
    std::wstring wide(windowsPath.begin(), windowsPath.end());
    char* name = unixName(wide.c_str());
    if (!name) return {};
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Runs a host shell command (Wine starts host binaries named \\?\unix\...)
// and waits up to 10 s until `done` says it has had its effect: the process
// handle of a host program neither waits nor tells its exit code.
template <typename Done>
bool RunOnHost(const std::string& shellCommand, Done done) {
    std::string commandLine = "\\\\?\\unix\\bin\\sh -c \"" + shellCommand + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        return false;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        Sleep(10);
    }
    return false;
}

// Paths are UTF-8, as on the platform seam.
std::wstring W(const std::string& text) {
    const std::u16string wide = platform::ToUtf16(text);
    return std::wstring(wide.begin(), wide.end());
}

// Host paths in single quotes for the shell (ours hold no quote).
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Wine removes no host link to a folder (DeleteFile is refused, and
// RemoveDirectory follows the link): the host's rm does.
bool RemoveLink(const std::string& path) {
    if (DeleteFileW(W(path).c_str())) return true;
    const std::string host = HostName(path);
    if (host.empty()) return false;
    return RunOnHost("rm -f " + Quoted(host),
                     [&] { return GetFileAttributesW(W(path).c_str()) == INVALID_FILE_ATTRIBUTES; });
}

// Removes everything below `folder` (ending with a backslash), leaving the
// folder itself. Read-only and hidden items go too.
bool EmptyFolder(const std::string& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(W(folder + "*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    bool ok = true;
    do {
        std::string name = platform::FromUtf16(reinterpret_cast<const char16_t*>(fd.cFileName));
        if (name == "." || name == "..") continue;
        std::string path = folder + name;
        SetFileAttributesW(W(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            ok = RemoveLink(path) && ok;
        } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ok = EmptyFolder(path + "\\") && ok;
            ok = RemoveDirectoryW(W(path).c_str()) && ok;
        } else {
            ok = DeleteFileW(W(path).c_str()) && ok;
        }
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    return ok;
}

// Creates every missing folder on the way to `path`'s parent.
void MakeParents(const std::string& path) {
    for (size_t i = path.find('\\', 3); i != std::string::npos; i = path.find('\\', i + 1)) {
        CreateDirectoryW(W(path.substr(0, i)).c_str(), nullptr);
    }
}

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + " (error " + std::to_string(GetLastError()) + ")");
}

}  // namespace

TestDrive::TestDrive(DriveKind kind) : letter_(LetterFor(kind)) {
    if (kind == DriveKind::NoMedia) return;
    if (!EmptyFolder(Root())) Fail("cannot empty test drive " + Root());
}

TestDrive::~TestDrive() {
    if (letter_ == LetterFor(DriveKind::NoMedia)) return;
    EmptyFolder(Root());
}

std::string TestDrive::MakeFolder(const std::string& relative) {
    std::string path = Root() + relative;
    MakeParents(path);
    if (!CreateDirectoryW(W(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        Fail("cannot create folder " + path);
    }
    if (path.back() != '\\') path.push_back('\\');
    return path;
}

std::string TestDrive::MakeFile(const std::string& relative, size_t bytes) {
    std::string path = Root() + relative;
    MakeParents(path);
    if (!platform::WriteWholeFile(path, std::string(bytes, 'x'))) Fail("cannot create file " + path);
    return path;
}

bool TestDrive::SetHidden(const std::string& relative) {
    std::string path = Root() + relative;
    DWORD attrs = GetFileAttributesW(W(path).c_str());
    return attrs != INVALID_FILE_ATTRIBUTES &&
           SetFileAttributesW(W(path).c_str(), attrs | FILE_ATTRIBUTE_HIDDEN);
}

std::string TestDrive::MakeFolderLink(const std::string& relative, const std::string& target) {
    // Wine makes no links of its own (CreateSymbolicLink does nothing), but
    // it lists a host link to a folder as a folder and a reparse point: the
    // link is made on the host side, by the host's ln.
    std::string path = Root() + relative;
    MakeParents(path);
    const std::string from = HostName(path), to = HostName(Root() + target);
    if (from.empty() || to.empty()) Fail("no host names for " + path + " (not under Wine?)");
    const bool made = RunOnHost("ln -s " + Quoted(to) + " " + Quoted(from), [&] {
        const DWORD attrs = GetFileAttributesW(W(path).c_str());
        return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
    });
    if (!made) Fail("no link at " + path);
    return path;
}

std::string TestDrive::MakeSparseFile(const std::string& relative, uint64_t bytes) {
    std::string path = Root() + relative;
    MakeParents(path);
    HANDLE file = CreateFileW(W(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail("cannot create file " + path);
    // Windows needs the flag or SetEndOfFile writes zeros. Wine accepts it
    // without marking the file, but extending a Linux file leaves a hole anyway.
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(bytes);
    bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    if (!ok) Fail("cannot extend " + path + " to " + std::to_string(bytes) + " bytes");
    return path;
}

}  // namespace zq::test
