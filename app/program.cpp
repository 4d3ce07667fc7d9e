#include "app/program.h"

#include "app/search_box.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "app/config.h"
#include "app/settings/migration.h"
#include "messaging/protocol.h"
#include "resources/resource_ids.h"
#include "platform/platform.h"
#include "ui/application.h"
#include "platform/win32/wide.h"
#include "ui/dialogs.h"
#include "ui/shell.h"

namespace zq::app {
namespace {

bool RunningOnWin9x() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&info)) return false;
#pragma GCC diagnostic pop
    return info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

std::string ExePath() {
    return platform::WideOut([](wchar_t* b, unsigned n) { return GetModuleFileNameW(nullptr, b, n); });
}

// The arguments after the program name, in UTF-8.
std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return args;
    for (int i = 1; i < count; ++i) {
        args.push_back(platform::Narrow(argv[i]));
    }
    LocalFree(argv);
    return args;
}

}  // namespace

Environment ProcessEnvironment() {
    Environment env;
    env.exePath = ExePath();
    env.programFolder = ui::ProgramFolder();
    env.places = platform::UserDataPlaces();
    env.args = Arguments();
    env.showModal = [](ui::Form& form) { return form.ShowModal(); };
    env.endApplication = [] { ui::Quit(0); };
    env.terminateNow = [] { ExitProcess(0); };
    env.isWin9x = RunningOnWin9x;
    env.shellHostsDeskBands = ShellHostsDeskBands;
    return env;
}

Program::Program(Environment e)
    : env(std::move(e)),
      Kelm(*this),
      Viewer(Kelm),
      Generator(*this),
      About(*this),
      IndexingArea(*this),
      Sorting(Kelm.Results),
      Duplicates(Kelm.Results) {
    if (!env.showModal) env.showModal = [](ui::Form& form) { return form.ShowModal(); };
    if (!env.endApplication) env.endApplication = [] { ui::Quit(0); };
    if (!env.terminateNow) env.terminateNow = [] { ExitProcess(0); };
    if (!env.isWin9x) env.isWin9x = [] { return false; };
}

Program::~Program() = default;

bool Program::Start(bool addTrayIcon) {
    // The user's folders first, and what an older version left beside the
    // program copied in, before anything is read.
    platform::MakeFolders(env.places.local);
    platform::MakeFolders(env.places.exchange);
    MigrateOldLayout(env.programFolder, env.places.local);
    bool show = Kelm.TrayIconStartup();
    Kelm.Create();  // runs FormCreate
    Viewer.Create();
    Generator.Create();
    Tutorial.Create();
    Samples.Create();
    About.Create();
    IndexingArea.Create();
    Sorting.Create();
    Duplicates.Create();
    Deskbar.Create();
    Toolbar.Create();
    // The pin as a click on it would set it, now that every window is there.
    Kelm.SetTopMost(Kelm.Opts.KelmPinned == 1);
    if (addTrayIcon) {
        Kelm.TrayIcon.LoadIconResource(ZQ_IDI_TRAY);
        Kelm.TrayIcon.SetHint(kTrayHint);
        Kelm.TrayIcon.Add();
    }
    if (show) Kelm.Show();
    return show;
}

// One instance per data folder: the users of one session (a program run as
// another user) each have their own, and a second start of the same user's
// ends.
std::string InstanceMutexName(const std::string& dataFolder) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a of the folder, case ignored
    for (unsigned char c : platform::LowerCase(dataFolder)) hash = (hash ^ c) * 1099511628211ull;
    char suffix[20] = {};
    snprintf(suffix, sizeof suffix, "-%016llx", static_cast<unsigned long long>(hash));
    return std::string(kMutexName) + suffix;
}

int RunZephyrquill() {
    Environment env = ProcessEnvironment();
    if (env.places.local.empty() || !platform::MakeFolders(env.places.local)) {
        ui::CurrentDialogs().Inform(kNoDataFolderMessage);
        return 1;
    }
    HANDLE mutex = CreateMutexW(nullptr, TRUE, platform::Widen(InstanceMutexName(env.places.local)).c_str());
    if (mutex == nullptr || GetLastError() != ERROR_SUCCESS) {
        // Another instance runs: hand it the focus and end without a window
        // of our own and without touching any file.
        if (mutex) ReleaseMutex(mutex);
        if (HWND first = FindWindowW(platform::Widen(messaging::kMainWindowClass).c_str(),
                                     platform::Widen(messaging::kMainWindowCaption).c_str())) {
            ShowWindow(first, SW_RESTORE);
            ui::BringToForeground(first);
        }
        return 0;
    }
    ReleaseMutex(mutex);  // the handle stays open for the life of the process
    ui::SetApplicationTitle(kProgramName);
    int code = 0;
    {
        Program program(std::move(env));
        program.Start();
        code = ui::RunMessageLoop();
    }
    return code;
}

}  // namespace zq::app
