// Helpers of the band tests: the host thread's windows, the history files,
// and a stand-in main window that records what the bands send.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "messaging/channels.h"
#include "tests/app/program_process.h"
#include "tests/shellext/band_host.h"
#include "tests/support/test_util.h"

namespace zq::test {

// A window of class `cls` owned by `thread` (a message box "#32770", the
// popup menu "#32768", the input box "ZqInputBox"), waiting for it to show.
HWND WaitForThreadWindow(DWORD thread, const char* cls);
// A top-level window of this process with class `cls`, waiting for it.
HWND WaitForWindow(const char* cls);
DWORD ThreadOf(HWND wnd);
bool ChildShowsText(HWND wnd, const std::string& text);

std::string WindowsHistory(const char* name);  // in the Windows folder
std::string UserHistory(const char* name);     // in the user's roaming data folder
void RemoveHistories();
std::string Utf16Bytes(const std::wstring& text);

// Saves a picture for a person to look at in the build's screenshots
// folder: the whole screen, or the rectangle `area` of it.
void SaveScreenshot(const std::string& name, const RECT* area = nullptr);

// The screen corner of the band's client area, as the band reports it.
POINT BandCorner(const BandHost& host);
// A window of class TKelm in this process, standing in for the main
// program: records every copy-data message, and answers the receiver's
// state report the way the main program does (102 for "1", else 101).
class StandInMainWindow {
public:
    struct Message {
        uintptr_t code;
        std::string payload;
    };
    StandInMainWindow();
    ~StandInMainWindow();
    HWND Handle() const { return wnd_; }
    std::vector<Message> messages;

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    HWND wnd_ = nullptr;
};

}  // namespace zq::test
