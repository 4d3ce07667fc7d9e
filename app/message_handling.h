// The main program's end of the message protocol: WM_COPYDATA from the bands
// and from any other peer, the request file of the context menu (polled by
// InTimer every 10 ms), the reply file, and the desk band's receiver window.
//
// It works against MessageHost, which TKelm implements (KelmMessageHost), so
// that tests can drive it in-process with a host of their own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/timer.h"

namespace zq {
class TCore;
}

namespace zq::app {

class Program;

inline constexpr char kDeskbarNotActivated[] =
    "Deskbar is not activated. Please activate Zephyrquill Deskbar now.";

// What the message handling needs from the main window.
class MessageHost {
public:
    virtual ~MessageHost() = default;
    // The index engine, or nullptr (before start-up, after shutdown).
    virtual TCore* Engine() = 0;
    // Runs a query and fills the results window (empty folder: everywhere).
    virtual void Go(const std::string& query, const std::vector<std::string>& masks, const std::string& folder) = 0;
    virtual std::vector<std::string>& LastFilters() = 0;
    // Restores the application, brings a minimised window back to normal
    // size, makes it visible and brings it to the foreground.
    virtual void ShowMainWindow() = 0;
    // The main window's whole rectangle in screen pixels, and its new place.
    virtual RECT MainWindowRect() = 0;
    virtual void MoveMainWindow(int left, int top) = 0;
    // Shows the desk band activation window without waiting for it.
    virtual void ShowDeskbarForm() = 0;
    virtual void DebugLog(std::string_view key) = 0;
    virtual HWND MainWindow() = 0;
    // The folder of the executable, with its trailing backslash.
    // Where the request and reply files of this logon session lie.
    virtual std::string ExchangeFolder() = 0;
    // Whether the shell hosts desk bands, and the program's own search box
    // for when it does not.
    virtual bool DeskBandsAvailable() { return true; }
    virtual void ShowSearchBox() {}
};

class MessageHandling {
public:
    static constexpr unsigned kInTimerMs = 10;
    // Longest payload taken on either channel; anything larger is no message
    // of a peer of ours and is ignored whole.
    static constexpr size_t kMaxPayload = 1 << 20;

    explicit MessageHandling(MessageHost& host);
    // Keeps `host` for its own life (TKelm's way).
    explicit MessageHandling(std::unique_ptr<MessageHost> host);

    // WM_COPYDATA: returns the message result (1 for codes 0 to 3, 99 and
    // 100; 0 otherwise). `data` may be anything a foreign process sent.
    // The sender waits for the answer, so no message box is shown inside:
    // those the request brings are shown by DeferredTimer once it is answered.
    LRESULT WMCopyData(const COPYDATASTRUCT* data);
    LRESULT WMCopyData(uintptr_t code, std::string_view payload);

    // Serves at most one request file.
    void InTimerTimer();
    // Writes the reply file.
    void SendToContextMenu(uint32_t code, const std::string& text);
    // One window-channel command to the desk band's receiver window, or the
    // "not activated" message and the activation window when there is none.
    void SendToDeskBand(uint32_t code, const std::string& text);
    // The desk band's state exchange; where the shell hosts no desk bands
    // and none answers, the program's own search box instead.
    void TrayIconClick();

    // The keywords that every path holds, in the first path's order and
    // spelling (compared without regard to letter case).
    static std::vector<std::string> CommonKeywords(const std::vector<std::vector<std::string>>& lists);

    // The placement of the results window for a query from a box at (x, y):
    // beside the box, inside `workArea` (that of the box's monitor).
    struct Placement {
        int left;
        int top;
    };
    static Placement PlaceForQuery(uint32_t code, int x, int y, int width, int height, const RECT& workArea);

    // InTimer: 10 ms, running from Start on (TKelm starts it at creation).
    ui::Timer InTimer;
    // Shows the message boxes held back from a copy-data message once no
    // sent message is being served any more.
    ui::Timer DeferredTimer;
    void ShowDeferredMessages();
    size_t DeferredCount() const { return deferred_.size(); }

private:
    void Query(uint32_t code, std::string_view payload);
    std::vector<std::string> KeywordsOf(const std::string& path);
    void ServeRequest(uint32_t code, std::string_view payload);

    std::unique_ptr<MessageHost> owned_;
    MessageHost& host_;
    bool reportingNoReceiver_ = false;
    std::vector<std::string> deferred_;
    int servingSent_ = 0;  // depth of copy-data messages being served
};

// TKelm's side of MessageHost, over the program's windows and engine.
std::unique_ptr<MessageHost> MakeKelmMessageHost(Program& program);

}  // namespace zq::app
