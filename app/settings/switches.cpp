#include "app/settings/switches.h"

#include "app/config.h"

namespace zq::app {

#define ZQ_ASK_PREFIX "Are you sure to disable this function? Please do it only if you have troubles with "

const std::array<SwitchDef, 6> kSwitches = {{
    {SwitchId::Watch, "Disable Watch For Files and Folders", &Options::DisableWatch, 1, 0,
     ZQ_ASK_PREFIX "system performance. Please notice, that new files and folders will not appear in your search "
                   "results anymore unless you reindex your hard drive manually!",
     kDisabledAfterRestart},
    {SwitchId::BackgroundReindexing, "Disable Background Reindexing", &Options::DisableBackgroundReindexing, 1, 0,
     ZQ_ASK_PREFIX "system performance. Please notice, that the program will not reindex your hard drive from time "
                   "to time to ensure that you have the latest database anymore!",
     kDisabledAfterRestart},
    {SwitchId::Autosaving, "Disable Database Autosaving", &Options::DisableAutosaving, 1, 0,
     ZQ_ASK_PREFIX "system performance. Please notice, that the program will not save database from time to time "
                   "anymore!",
     kDisabledAfterRestart},
    {SwitchId::SavingOnExit, "Disable Database Saving on Exit", &Options::DisableSavingOnExit, 1, 0,
     ZQ_ASK_PREFIX "regular database file corruptions. Please notice, that the program will not save database when "
                   "exiting anymore!",
     kDisabledAfterRestart},
    {SwitchId::Removables, "Disable Work with Removable Disks and Drives", &Options::IndexRemovables, 0, 1,
     ZQ_ASK_PREFIX "system performance. Please notice, that the program will not search on removable drives "
                   "anymore!",
     kDisabledAfterRestart},
    {SwitchId::ContextMenu, "Disable Explorer Context Menu Extension", &Options::DisableContextMenu, 1, 0,
     ZQ_ASK_PREFIX "context menus in Explorer. Please notice, you will not be able to add keywords to files "
                   "anymore!",
     kDisabledNow},
}};

#undef ZQ_ASK_PREFIX

const SwitchDef& Switch(SwitchId id) {
    for (const SwitchDef& def : kSwitches) {
        if (def.id == id) return def;
    }
    return kSwitches[0];
}

bool SwitchChecked(const SwitchDef& def, const Options& options) {
    return options.*def.key == def.checkedValue;
}

bool ToggleSwitch(const SwitchDef& def, bool checked, Options& options, ui::Dialogs& dialogs) {
    if (!checked) {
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
