/*
 * Looks up switches in kSwitches and maps check marks to option values through each entry's member
 * pointer, so a key with reversed meaning needs no special case.
 */
#include "app/settings/switches.h"

#include "app/config.h"

namespace zq::app {

const SwitchDef& Switch(SwitchId id) {
    for (const SwitchDef& def : kSwitches) {
        if (def.id == id) return def;
    }
    // An id without a table row yields the first entry.
    return kSwitches[0];
}

bool SwitchChecked(const SwitchDef& def, const Options& options) {
    return options.*def.key == def.checkedValue;
}

bool ToggleSwitch(const SwitchDef& def, bool checked, Options& options, ui::Dialogs& dialogs) {
    if (!checked) {
        // Asked before anything is stored, so a refusal leaves `options` unchanged.
        if (dialogs.WarnYesNoCancel(def.question) != ui::Answer::Yes) return false;
        dialogs.Inform(def.confirmation);
        options.*def.key = def.checkedValue;
    } else {
        options.*def.key = def.uncheckedValue;
    }
    return true;
}

std::string Regsvr32Parameters(const std::string& programFolder, bool unregister) {
    std::string quoted = "\"" + programFolder + kContextMenuDll + "\"";
    return unregister ? "/u " + quoted : quoted;
}

}  // namespace zq::app
