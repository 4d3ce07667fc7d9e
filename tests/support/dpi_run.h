// Tests over display scales. Wine reads the system's dots per inch
// (HKCU\Control Panel\Desktop, LogPixels) once, as a process starts, so a
// test that measures at 144 or 192 dpi runs its measuring part in a child
// process of the test program, started after LogPixels was set:
//
//   TEST(Results, SizesFollowTheDisplayScale) {
//       for (int dpi : {96, 144, 192}) EXPECT_TRUE(test::RunTestAtDpi("ResultsAtDpi.Measure", dpi));
//   }
//   TEST_F(ResultsAtDpi, Measure) {
//       const int dpi = test::ChildDpi();
//       if (dpi == 0) GTEST_SKIP() << "run at each dpi by Results.SizesFollowTheDisplayScale";
//       ...
//   }
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/test_util.h"

namespace zq::test {

inline constexpr char kChildDpiVariable[] = "ZQ_TEST_DPI";

// The dpi this process was started at by RunTestAtDpi; 0 in any other run.
inline int ChildDpi() {
    char value[16] = {};
    const DWORD n = GetEnvironmentVariableA(kChildDpiVariable, value, sizeof value);
    return n > 0 && n < sizeof value ? std::atoi(value) : 0;
}

// Runs the one test `name` ("Suite.Test") of this test program in a child
// process whose system dpi is `dpi`, and puts LogPixels back afterwards.
// True when the child ran it and it passed; its output is printed otherwise.
inline bool RunTestAtDpi(const std::string& name, int dpi) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    DWORD previous = 0, size = sizeof previous, type = 0;
    const bool hadValue = RegQueryValueExA(key, "LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&previous),
                                           &size) == ERROR_SUCCESS && type == REG_DWORD;
    const DWORD value = static_cast<DWORD>(dpi);
    RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);

    ScratchDir scratch;
    const std::string outputPath = scratch.File("output.txt");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    char self[MAX_PATH * 2] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string program = self;
    // Started from a Unix path (the test prefixes have no Z: drive), the
    // program's name comes without the "\\?\" of that path.
    if (program.rfind("unix\\", 0) == 0) program = "\\\\?\\" + program;
    std::string command = "\"" + program + "\" --gtest_filter=" + name;
    SetEnvironmentVariableA(kChildDpiVariable, std::to_string(dpi).c_str());
    STARTUPINFOA si{sizeof si};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = output;
    si.hStdError = output;
    PROCESS_INFORMATION pi{};
    const bool started =
        CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi) != FALSE;
    SetEnvironmentVariableA(kChildDpiVariable, nullptr);
    DWORD code = 1;
    if (started) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);

    if (hadValue) RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous), sizeof previous);
    else RegDeleteValueA(key, "LogPixels");
    RegCloseKey(key);

    const std::string text = ReadFile(outputPath);
    // A filter that matched nothing passes too: the child must have run it.
    const bool passed = started && code == 0 && text.find("[       OK ] " + name) != std::string::npos;
    if (!passed) {
        std::printf("--- %s at %d dpi: %s, exit code %lu ---\n%s\n", name.c_str(), dpi, command.c_str(),
                    static_cast<unsigned long>(started ? code : GetLastError()), text.c_str());
    }
    return passed;
}

}  // namespace zq::test
