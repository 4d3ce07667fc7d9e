/*
 * Reads and writes single registry values under keys that already exist; a key that cannot be
 * opened just skips its step. The read helpers, WriteDword and WriteText throw RegistryError,
 * while SetText returns a bool for SetAutoRun, which ignores it. Both public functions catch
 * RegistryError themselves: SetAutoRun then treats the value as foreign, and ApplyFirstRunRegistry
 * abandons its remaining steps.
 */
#include "app/settings/registry.h"

#include "platform/platform.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace zq::app {
namespace {

// An open key; empty when the key is missing or refused.
win32::UniqueRegistryKey OpenKey(const RegKeyRef& ref, REGSAM access) {
    return win32::OpenRegistryKey(ref.root, platform::Widen(ref.path).c_str(), access);
}

// Carries no detail, since the handlers only need to know that a step failed.
struct RegistryError {};

bool SetText(HKEY key, const char* name, const std::string& value) {
    const std::wstring wide = platform::Widen(value);
    // The byte count includes the terminating NUL: "abc" is stored as (3 + 1) * 2 = 8 bytes.
    return RegSetValueExW(key, platform::Widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                          static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Stricter than ReadText: a missing value throws here too, as does one of another type or size.
DWORD ReadDword(HKEY key, const char* name) {
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExW(key, platform::Widen(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value) {
        throw RegistryError{};
    }
    return value;
}

void WriteDword(HKEY key, const char* name, DWORD value) {
    if (RegSetValueExW(key, platform::Widen(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value) != ERROR_SUCCESS) {
        throw RegistryError{};
    }
}

// A missing value reads as ""; a value that is not text cannot be read.
std::string ReadText(HKEY key, const char* name) {
    const std::wstring wideName = platform::Widen(name);
    DWORD type = 0, size = 0;
    // With no buffer this call yields only the type and the byte size, which the second call
    // needs.
    LONG rc = RegQueryValueExW(key, wideName.c_str(), nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) return {};
    // REG_EXPAND_SZ text is returned as stored, its %variables% not expanded.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) throw RegistryError{};
    // The size is in bytes; a stored value need not end with its NUL.
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    // `size` still holds the first call's byte count; a value that has grown since then fails here
    // and throws.
    if (RegQueryValueExW(key, wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
        ERROR_SUCCESS) {
        throw RegistryError{};
    }
    // For "abc" stored with its NUL, size is 8: the buffer of 5 units shrinks to 4, then the loop
    // drops the NUL and leaves 3.
    value.resize(size / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return platform::Narrow(value);
}

void WriteText(HKEY key, const char* name, const std::string& value) {
    if (!SetText(key, name, value)) {
        throw RegistryError{};
    }
}

}  // namespace

void SetAutoRun(bool on, const std::string& exePath, const RegKeyRef& runKey) {
    // Query access serves the checks below; set access covers both writing and deleting the value.
    auto key = OpenKey(runKey, KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!key) return;
    const std::wstring runValue = platform::Widen(kRunValue);
    bool exists = RegQueryValueExW(key.Get(), runValue.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    bool unquotedOurs = false;
    if (exists) {
        try {
            // Compared without regard to case, as Windows paths are. A value already in quotes
            // does not match and so is not rewritten.
            unquotedOurs = platform::LowerCase(ReadText(key.Get(), kRunValue)) == platform::LowerCase(exePath);
        } catch (const RegistryError&) {
            // Not text: someone else's value, left alone.
        }
    }
    if (on && (!exists || unquotedOurs)) {
        const std::string quoted = "\"" + exePath + "\"";
        SetText(key.Get(), kRunValue, quoted);
    } else if (!on && exists) {
        RegDeleteValueW(key.Get(), runValue.c_str());
    }
}

void ApplyFirstRunRegistry(ui::Dialogs& dialogs, const FirstRunKeys& keys) {
    try {
        if (auto cd = OpenKey(keys.cdrom, KEY_QUERY_VALUE | KEY_SET_VALUE); cd) {
            // The user is asked only when the value reads 0. If it is missing, ReadDword throws
            // and the desktop keys below are not touched either.
            if (ReadDword(cd.Get(), "AutoRun") == 0 &&
                dialogs.ConfirmYesNo(kCdAutorunQuestion) == ui::Answer::Yes) {
                WriteDword(cd.Get(), "AutoRun", 1);
            }
        }
        for (const RegKeyRef& ref : keys.desktops) {
            auto desktop = OpenKey(ref, KEY_QUERY_VALUE | KEY_SET_VALUE);
            if (!desktop) continue;
            // A missing AutoEndTasks reads as "" and is not created.
            if (ReadText(desktop.Get(), "AutoEndTasks") == "1") WriteText(desktop.Get(), "AutoEndTasks", "0");
            WriteDword(desktop.Get(), "WaitToKillAppTimeout", 100000);
        }
    } catch (const RegistryError&) {
        // Ends the registry steps here; the first run goes on.
    }
}

}  // namespace zq::app
