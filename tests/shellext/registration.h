// Registering our DLLs in the test prefix the way an installer does: the
// system's regsvr32 on the built DLL.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/program_process.h"

namespace zq::test {

inline std::string BuiltDll(const std::string& name) { return WinePath(ZQ_PROGRAM_DIR_UNIX) + "\\" + name; }

// The DLL copied where an installer puts it (a path of the prefix's own C:;
// Wine names a module loaded from the build folder by a path that is not
// one), or "" when it cannot be copied.
inline std::string InstalledDll(const std::string& name) {
    char programs[MAX_PATH] = {};
    GetEnvironmentVariableA("ProgramFiles", programs, MAX_PATH);
    std::string folder = std::string(programs) + "\\Zephyrquill";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string path = folder + "\\" + name;
    return CopyFileA(BuiltDll(name).c_str(), path.c_str(), FALSE) ? path : std::string();
}

// regsvr32 /s (and /u): its exit code, nullopt when it did not run or end.
inline std::optional<DWORD> Regsvr32(const std::string& dll, bool unregister = false) {
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    Process tool(std::string(system) + "\\regsvr32.exe", std::string(unregister ? "/u " : "") + "/s \"" + dll + "\"");
    if (!tool.Started()) return std::nullopt;
    return tool.Wait();
}

// DLLs of ours registered while it lives.
class RegisteredDlls {
public:
    explicit RegisteredDlls(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            std::string dll = InstalledDll(name);
            ok_ = !dll.empty() && Regsvr32(dll) == 0u;
            if (!ok_) return;
            dlls_.push_back(dll);
        }
    }
    ~RegisteredDlls() {
        for (const std::string& dll : dlls_) Regsvr32(dll, true);
    }
    bool Ok() const { return ok_; }

private:
    bool ok_ = false;
    std::vector<std::string> dlls_;
};

struct RegisteredBands : RegisteredDlls {
    RegisteredBands() : RegisteredDlls({"WisketDeskBand.dll", "WisketExplorerToolBand.dll"}) {}
};

}  // namespace zq::test
