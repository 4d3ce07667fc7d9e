// The two channels on Windows: WM_COPYDATA to a window found by its class,
// and the request and reply files in the user's exchange folder of this
// logon session. Shared by the shell extensions, the main program and the
// zqsend tool.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "messaging/protocol.h"

namespace zq::messaging {

using WindowHandle = void*;  // HWND, kept out of this header
using Trace = std::function<void(std::string_view key)>;

// Bounds for the waits that would otherwise wait for ever.
struct Waits {
    uint32_t startupMs = 30000;     // for the main window to appear after starting the program
    uint32_t deleteRetryMs = 5000;  // for a request or reply file to go away
    uint32_t replyMs = 2000;        // for the reply to a code-0 request
    uint32_t pollMs = 100;
};

// The program folder from HKLM "Software\Zephyrquill" value "Path" (without a
// trailing backslash); "" when the key, the value or the folder is missing.
std::string ProgramFolder();

// The folder of the request and reply files of this user's logon session
// (ending with a backslash); "" when the user has no data folder.
std::string ExchangeFolder();

// Whether this process runs with rights raised above the user's shell. Code
// in such a process (a context-menu handler inside an elevated program's file
// dialog) talks to a running main program but never starts one: it would run
// raised too. Where the shell itself runs elevated (no split rights), nothing
// is raised; with no shell window, an elevated process counts as raised.
bool RaisedAboveTheShell();

WindowHandle FindMainWindow();      // class TKelm, any caption
WindowHandle FindReceiverWindow();  // class TForm2, caption "DeskBandReceiver"

// Lets the calling thread's pending messages run.
void ProcessPendingMessages();

// How long a sender waits for the receiver of a copy-data message.
inline constexpr uint32_t kCopyDataBoundMs = 4000;

// Sends one copy-data message: code, a private zero-terminated copy of the
// payload (cbData = length + 1), `from` as wParam. Returns the receiver's
// result, or 0 when it hangs or gives none within kCopyDataBoundMs.
intptr_t SendCopyData(WindowHandle to, WindowHandle from, uint32_t code, std::string_view payload);

// Finds the main window, starting "<folder>\Zephyrquill.exe" hidden when it
// is missing and waiting (with the application-starting cursor) until its
// window appears. `folder` empty: read from the registry only when needed.
// Returns null when the program cannot be found, started, or never shows up,
// and when it is not running and this process is elevated.
WindowHandle EnsureMainProgram(std::string folder, WindowHandle owner, const Waits& waits, const Trace& trace);

// The bands' way: trace "DB_SendToKelm:" and the payload, start the program
// if needed, then send.
bool SendToMainWindow(uint32_t code, std::string_view payload, WindowHandle from, const Waits& waits,
                      const Trace& trace);

// Deletes `path`, retrying while it exists and cannot be deleted, pending
// messages running in between; false when it is still there after the bound.
bool DeleteFileRetrying(const std::string& path, uint32_t boundMs);

// Replaces `path` by a request or reply file.
bool WriteMessageFile(const std::string& path, const FileMessage& message, const Waits& waits);

enum class TakeResult { Missing, Busy, Taken, Malformed };
// Reads and deletes a request or reply file that its writer has closed.
// Busy: it exists but cannot yet be opened for writing. Malformed: line 1 is
// not a number; the file is deleted all the same, so it is never read twice.
// `opened` runs once the file could be opened, before it is read (the
// readers trace there).
TakeResult TakeMessageFile(const std::string& path, FileMessage& message,
                           const std::function<void()>& opened = {});

// The context menu's way: writes "in.txt" into the exchange folder (starting
// the program if needed).
// Gives the tick count taken before it began, or, when it had to start the
// program, once the program's window appeared: for WaitForReply.
bool SendRequest(uint32_t code, std::string_view payload, WindowHandle owner, const Waits& waits,
                 const Trace& trace, uint32_t* startTick = nullptr);

// Polls "out.txt" until a code-0 reply arrives or `waits.replyMs` have passed
// since `startTick`; at least one look always happens. Empty on time-out;
// `replied` tells a time-out from an empty list.
std::vector<std::string> WaitForReply(uint32_t startTick, const Waits& waits, const Trace& trace,
                                      bool* replied = nullptr);

uint32_t TickCount();

}  // namespace zq::messaging
