// The six troubleshooting switches of the tray menu: what each one stores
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
    "This function will be disabled after you restart program. You can enable it later.";
inline constexpr char kDisabledNow[] = "This function was disabled. You can enable it later.";

// In menu order.
extern const std::array<SwitchDef, 6> kSwitches;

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
