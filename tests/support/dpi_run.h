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

#include "platform/win32/handles.h"
#include "platform/win32/wide.h"
#include "tests/support/process_run_win32.h"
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
    win32::UniqueRegistryKey key =
        win32::CreateRegistryKey(HKEY_CURRENT_USER, L"Control Panel\\Desktop", KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!key) return false;
    DWORD previous = 0, size = sizeof previous, type = 0;
    const bool hadValue = RegQueryValueExW(key.Get(), L"LogPixels", nullptr, &type,
                                           reinterpret_cast<BYTE*>(&previous), &size) == ERROR_SUCCESS &&
                          type == REG_DWORD;
    const DWORD value = static_cast<DWORD>(dpi);
    RegSetValueExW(key.Get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);

    wchar_t self[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
    std::string program = platform::Narrow(self);
    // Started from a Unix path (the test prefixes have no Z: drive), the
    // program's name comes without the "\\?\" of that path.
    if (program.rfind("unix\\", 0) == 0) program = "\\\\?\\" + program;
    ScratchDir scratch;
    SetEnvironmentVariableA(kChildDpiVariable, std::to_string(dpi).c_str());
    const ProcessRun run = RunProgram(program, "--gtest_filter=" + name, scratch.File("output.txt"));
    SetEnvironmentVariableA(kChildDpiVariable, nullptr);

    if (hadValue) {
        RegSetValueExW(key.Get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous),
                       sizeof previous);
    } else {
        RegDeleteValueW(key.Get(), L"LogPixels");
    }

    // A filter that matched nothing passes too: the child must have run it.
    const bool passed = run.exitCode == 0 && run.out.find("[       OK ] " + name) != std::string::npos;
    if (!passed) {
        std::printf("--- %s at %d dpi: exit code %lu ---\n%s\n", name.c_str(), dpi,
                    static_cast<unsigned long>(run.exitCode), run.out.c_str());
    }
    return passed;
}

}  // namespace zq::test
