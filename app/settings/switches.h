// The troubleshooting switches of the tray menu: what each one stores
// and what it asks and confirms.
#pragma once

#include <array>
#include <string>

#include "app/settings/options.h"
#include "ui/dialogs.h"

namespace zq::app {

enum class SwitchId { Watch, BackgroundReindexing, Autosaving, SavingOnExit, Removables, ContextMenu };

struct SwitchDef {
    SwitchId id;
    const char* caption;
    int Options::*key;
    int checkedValue;    // stored when the switch is checked (function off)
    int uncheckedValue;  // stored when it is unchecked again
    const char* question;
    const char* confirmation;
};

inline constexpr char kDisabledAfterRestart[] =
    "This function will be disabled after you restart the program. You can enable it later.";
inline constexpr char kDisabledNow[] = "This function was disabled. You can enable it later.";

// In menu order.
#define ZQ_ASK_PREFIX "Are you sure you want to disable this function? Please do it only if you have trouble with "

inline constexpr std::array kSwitches{
    SwitchDef{SwitchId::Watch, "Disable Watch For Files and Folders", &Options::DisableWatch, 1, 0,
              ZQ_ASK_PREFIX
              "system performance. Please note that new files and folders will not appear in your "
              "search results anymore unless you reindex your hard drive manually!",
              kDisabledAfterRestart},
    SwitchDef{SwitchId::BackgroundReindexing, "Disable Background Reindexing", &Options::DisableBackgroundReindexing,
              1, 0,
              ZQ_ASK_PREFIX
              "system performance. Please note that the program will no longer reindex your hard drive "
              "from time to time to keep the database up to date!",
              kDisabledAfterRestart},
    SwitchDef{SwitchId::Autosaving, "Disable Database Autosaving", &Options::DisableAutosaving, 1, 0,
              ZQ_ASK_PREFIX
              "system performance. Please note that the program will not save the database from time to "
              "time anymore!",
              kDisabledAfterRestart},
    SwitchDef{SwitchId::SavingOnExit, "Disable Database Saving on Exit", &Options::DisableSavingOnExit, 1, 0,
              ZQ_ASK_PREFIX
              "repeated corruption of the database file. Please note that the program will not save the database "
              "when exiting anymore!",
              kDisabledAfterRestart},
    SwitchDef{SwitchId::Removables, "Disable Work with Removable Disks and Drives", &Options::IndexRemovables, 0, 1,
              ZQ_ASK_PREFIX
              "system performance. Please note that the program will not search on removable drives "
              "anymore!",
              kDisabledAfterRestart},
    SwitchDef{SwitchId::ContextMenu, "Disable Explorer Context Menu Extension", &Options::DisableContextMenu, 1, 0,
              ZQ_ASK_PREFIX
              "context menus in Explorer. Please note that you will not be able to add keywords to files "
              "anymore!",
              kDisabledNow},
};

#undef ZQ_ASK_PREFIX

const SwitchDef& Switch(SwitchId id);

// The switch's check mark as the stored key says: IndexRemovables is checked
// only at 0, the others only at exactly 1.
bool SwitchChecked(const SwitchDef& def, const Options& options);

// A click on the switch whose check mark is `checked` now. Checking asks the
// warning question (only Yes goes on) and shows the confirmation; unchecking
// asks nothing. Returns whether the switch changed; when it did, the key in
// `options` holds the new value (the caller saves and updates the mark).
bool ToggleSwitch(const SwitchDef& def, bool checked, Options& options, ui::Dialogs& dialogs);

// regsvr32's parameters for the context menu DLL of `programFolder` (ending
// with a backslash): the quoted path, preceded by "/u " when unregistering.
std::string Regsvr32Parameters(const std::string& programFolder, bool unregister);

}  // namespace zq::app
