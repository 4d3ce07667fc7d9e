// The registry values the main program owns: the per-user autorun value and
// the first run's CD autorun and shutdown settings. Keys are parameters so
// that tests can point them at keys of their own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/dialogs.h"

namespace zq::app {

struct RegKeyRef {
    HKEY root;
    std::string path;
};

inline const RegKeyRef kRunKey{HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"};
inline constexpr char kRunValue[] = "Zephyrquill";

// On: writes the Run value, `exePath` in double quotes (a path with spaces
// must not be split into a program and its arguments), unless a value exists;
// a value of `exePath` unquoted, as older versions wrote it, is quoted, any
// other is left as it is. Off: deletes the value. The key itself is never
// created; failures are not reported.
void SetAutoRun(bool on, const std::string& exePath, const RegKeyRef& runKey = kRunKey);

struct FirstRunKeys {
    RegKeyRef cdrom{HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\CDROM"};
    std::vector<RegKeyRef> desktops{{HKEY_CURRENT_USER, "Control Panel\\Desktop"},
                                    {HKEY_USERS, ".DEFAULT\\Control Panel\\Desktop"}};
};

inline constexpr char kCdAutorunQuestion[] =
    "CD Autorun is currently disabled in your system.\n\r"
    "Zephyrquill cannot index CD\\DVD disks while CD Autorun is disabled.\n\r"
    "Do you want to enable this feature now? (a restart is needed for the change to take effect)";

// The CD autorun question and the shutdown values of the first run. A key
// that is missing or cannot be opened skips its own part; a value that
// cannot be read or written ends the whole sequence silently.
void ApplyFirstRunRegistry(ui::Dialogs& dialogs, const FirstRunKeys& keys = FirstRunKeys{});

}  // namespace zq::app
