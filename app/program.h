// The main program as one object: its windows, created in the order the
// program has always created them, and what tests may replace (folders,
// registry keys, modal shows, the way the program ends).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/about.h"
#include "app/firstrun/generator.h"
#include "app/firstrun/indexing_area.h"
#include "app/firstrun/instructions.h"
#include "app/kelm.h"
#include "app/later_forms.h"
#include "app/settings/registry.h"
#include "app/results/sorting_form.h"
#include "app/transfer/ole_session.h"
#include "app/firstrun/tutorial.h"
#include "app/viewer/viewer.h"
#include "platform/data_places.h"

namespace zq::app {

struct Environment {
    std::string programFolder;      // ends with a backslash; never written
    // The user's data, options and log (local), and the request and reply
    // files of this logon session (exchange); each ends with a backslash.
    platform::DataPlaces places;
    std::string exePath;            // the Run value written by SetAutoRun
    std::vector<std::string> args;  // command-line arguments after the program name
    RegKeyRef runKey = kRunKey;
    FirstRunKeys firstRunKeys;
    // Shows a form modally (tests drive the form instead).
    std::function<ui::ModalResult(ui::Form&)> showModal;
    // Ends the message loop after Exit or the end of the session.
    std::function<void()> endApplication;
    // Ends the process at once: the index was lost (Indexed is 0 and saved).
    std::function<void()> terminateNow;
    std::function<bool()> isWin9x;
    // Whether the shell hosts desk bands (not on Windows 11); without, the
    // tray icon opens the program's own search box.
    std::function<bool()> shellHostsDeskBands;
    char decimalSeparator = 0;  // 0: the user's
};

// The real environment of Zephyrquill.exe: its own folder and path, the
// command line, the real registry keys, modal shows, ui::Quit, ExitProcess.
Environment ProcessEnvironment();

class Program {
public:
    explicit Program(Environment env);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The tray start-up decision, every window (TKelm first, which runs
    // FormCreate), the tray icon, then the main window shown or left in the
    // tray. Returns whether the window was shown.
    bool Start(bool addTrayIcon = true);

    ui::ModalResult ShowModal(ui::Form& form) { return env.showModal(form); }

    // OLE for the main thread from before the first window until after the
    // last one (drags out of the results, the shell's menus).
    OleSession Ole;
    Environment env;
    // Declared in creation order.
    TKelm Kelm;
    TViewer Viewer;
    TGenerator Generator;
    TTutorial Tutorial;
    TSamples Samples;
    TAboutForm About;
    TIndexingAreaForm IndexingArea;
    TSortingForm Sorting;
    TDuplicatesForm Duplicates;
    TFormDeskbar Deskbar;
    TFormToolbar Toolbar;
};

// Process start: the single-instance rule, then Program and the message
// loop. Returns the exit code.
int RunZephyrquill();

}  // namespace zq::app
