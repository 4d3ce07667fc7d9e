#include "app/settings/registry.h"

#include "platform/platform.h"

namespace zq::app {
namespace {

// An open key, closed at scope end; empty when the key is missing or refused.
class OpenKey {
public:
    OpenKey(const RegKeyRef& ref, REGSAM access) {
        if (RegOpenKeyExA(ref.root, ref.path.c_str(), 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~OpenKey() {
        if (key_) RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY Get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
};

struct RegistryError {};

DWORD ReadDword(HKEY key, const char* name) {
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value) {
        throw RegistryError{};
    }
    return value;
}

void WriteDword(HKEY key, const char* name, DWORD value) {
    if (RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) !=
        ERROR_SUCCESS) {
        throw RegistryError{};
    }
}

// A missing value reads as ""; a value that is not text cannot be read.
std::string ReadText(HKEY key, const char* name) {
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) return {};
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) throw RegistryError{};
    std::string value(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS) {
        throw RegistryError{};
    }
    value.resize(size);
    while (!value.empty() && value.back() == '\0') value.pop_back();
    return value;
}

void WriteText(HKEY key, const char* name, const std::string& value) {
    if (RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS) {
        throw RegistryError{};
    }
}

}  // namespace

void SetAutoRun(bool on, const std::string& exePath, const RegKeyRef& runKey) {
    OpenKey key(runKey, KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!key) return;
    bool exists = RegQueryValueExA(key.Get(), kRunValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    bool unquotedOurs = false;
    if (exists) {
        try {
            unquotedOurs = platform::LowerCase(ReadText(key.Get(), kRunValue)) == platform::LowerCase(exePath);
        } catch (const RegistryError&) {
            // Not text: someone else's value, left alone.
        }
    }
    if (on && (!exists || unquotedOurs)) {
        const std::string quoted = "\"" + exePath + "\"";
        RegSetValueExA(key.Get(), kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(quoted.c_str()),
                       static_cast<DWORD>(quoted.size() + 1));
    } else if (!on && exists) {
        RegDeleteValueA(key.Get(), kRunValue);
    }
}

void ApplyFirstRunRegistry(ui::Dialogs& dialogs, const FirstRunKeys& keys) {
    try {
        if (OpenKey cd(keys.cdrom, KEY_QUERY_VALUE | KEY_SET_VALUE); cd) {
            if (ReadDword(cd.Get(), "AutoRun") == 0 &&
                dialogs.ConfirmYesNo(kCdAutorunQuestion) == ui::Answer::Yes) {
                WriteDword(cd.Get(), "AutoRun", 1);
            }
        }
        for (const RegKeyRef& ref : keys.desktops) {
            OpenKey desktop(ref, KEY_QUERY_VALUE | KEY_SET_VALUE);
            if (!desktop) continue;
            if (ReadText(desktop.Get(), "AutoEndTasks") == "1") WriteText(desktop.Get(), "AutoEndTasks", "0");
            WriteDword(desktop.Get(), "WaitToKillAppTimeout", 100000);
        }
    } catch (const RegistryError&) {
        // Ends the registry steps here; the first run goes on.
    }
}

}  // namespace zq::app
