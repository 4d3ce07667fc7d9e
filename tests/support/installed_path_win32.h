// Where the installer says the program is: the value that the extensions and
// zqsend read to find Zephyrquill.exe.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace zq::test {

// Sets HKLM\Software\Zephyrquill "Path" to `folder`; false when the key
// cannot be written.
inline bool SetInstalledProgramPath(const std::string& folder) {
    const win32::UniqueRegistryKey key =
        win32::CreateRegistryKey(HKEY_LOCAL_MACHINE, L"Software\\Zephyrquill", KEY_WRITE);
    if (!key) return false;
    const std::wstring wide = platform::Widen(folder);
    return RegSetValueExW(key.Get(), L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                          static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace zq::test
