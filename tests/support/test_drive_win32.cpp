// Windows side of TestDrive: the letters that scripts/wine-env.sh maps in the
// test prefix. Each test claims the letter of its kind and starts from an
// empty drive.
#include <windows.h>
#include <winioctl.h>

#include <stdexcept>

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

// Removes everything below `folder` (ending with a backslash), leaving the
// folder itself. Read-only and hidden items go too.
bool EmptyFolder(const std::string& folder) {
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    bool ok = true;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = folder + name;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            ok = EmptyFolder(path + "\\") && ok;
            ok = RemoveDirectoryA(path.c_str()) && ok;
        } else {
            ok = DeleteFileA(path.c_str()) && ok;
        }
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    return ok;
}

// Creates every missing folder on the way to `path`'s parent.
void MakeParents(const std::string& path) {
    for (size_t i = path.find('\\', 3); i != std::string::npos; i = path.find('\\', i + 1)) {
        CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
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
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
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
    DWORD attrs = GetFileAttributesA(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES &&
           SetFileAttributesA(path.c_str(), attrs | FILE_ATTRIBUTE_HIDDEN);
}

std::string TestDrive::MakeSparseFile(const std::string& relative, uint64_t bytes) {
    std::string path = Root() + relative;
    MakeParents(path);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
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
