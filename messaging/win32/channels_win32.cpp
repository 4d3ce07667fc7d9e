#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "messaging/channels.h"
#include "platform/data_places.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace zq::messaging {
namespace {

using platform::Narrow;
using platform::Widen;

HWND Hwnd(WindowHandle h) { return static_cast<HWND>(h); }

bool FolderExists(const std::string& path) {
    DWORD attrs = GetFileAttributesW(Widen(path).c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExistsAt(const std::string& path) {
    DWORD attrs = GetFileAttributesW(Widen(path).c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

void Trace0(const Trace& trace, std::string_view key) {
    if (trace) trace(key);
}

// Sleeps in small steps with the thread's messages running.
void Pause(uint32_t ms) {
    Sleep(ms);
    ProcessPendingMessages();
}

}  // namespace

uint32_t TickCount() { return GetTickCount(); }

std::string ProgramFolder() {
    const win32::UniqueRegistryKey key = win32::OpenRegistryKey(HKEY_LOCAL_MACHINE, L"Software\\Zephyrquill", KEY_READ);
    if (!key) return {};
    wchar_t buffer[MAX_PATH * 2] = {};
    DWORD size = sizeof(buffer) - sizeof(wchar_t);  // keeps the last zero
    DWORD type = 0;
    LONG rc = RegQueryValueExW(key.Get(), L"Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    std::string folder = Narrow(buffer);
    if (folder.empty() || !FolderExists(folder)) return {};
    return folder;
}

std::string ExchangeFolder() { return platform::UserDataPlaces().exchange; }

namespace {

bool Elevated(HANDLE process) {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &opened)) return false;
    const win32::UniqueKernelHandle token(opened);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool ok = GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size);
    return ok && elevation.TokenIsElevated != 0;
}

}  // namespace

bool RaisedAboveTheShell() {
    if (!Elevated(GetCurrentProcess())) return false;
    DWORD shellProcess = 0;
    if (HWND shell = GetShellWindow()) GetWindowThreadProcessId(shell, &shellProcess);
    if (shellProcess == 0) return true;
    const win32::UniqueKernelHandle shell(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shellProcess));
    if (!shell) return true;  // a shell we may not even look at
    return !Elevated(shell.Get());
}

WindowHandle FindMainWindow() { return FindWindowW(Widen(kMainWindowClass).c_str(), nullptr); }

WindowHandle FindReceiverWindow() {
    return FindWindowW(Widen(kReceiverWindowClass).c_str(), Widen(kReceiverWindowCaption).c_str());
}

void ProcessPendingMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the owner of the loop
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

intptr_t SendCopyData(WindowHandle to, WindowHandle from, uint32_t code, std::string_view payload) {
    if (!to) return 0;
    // A private copy with its zero byte; the receiver reads it as a C string.
    std::unique_ptr<char[]> copy(new char[payload.size() + 1]);
    payload.copy(copy.get(), payload.size());
    copy[payload.size()] = '\0';
    COPYDATASTRUCT cds{};
    cds.dwData = code;
    cds.cbData = static_cast<DWORD>(payload.size() + 1);
    cds.lpData = copy.get();
    // Bounded: a receiver that hangs or takes too long must never freeze
    // the sender, which for a band is Explorer's own thread.
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(Hwnd(to), WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&cds),
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, kCopyDataBoundMs, &result)) {
        return 0;
    }
    return static_cast<intptr_t>(result);
}

WindowHandle EnsureMainProgram(std::string folder, WindowHandle owner, const Waits& waits, const Trace& trace) {
    if (WindowHandle w = FindMainWindow()) return w;
    Trace0(trace, "CM_SendToKelm: KelmNotFound");
    if (RaisedAboveTheShell()) {
        Trace0(trace, "CM_SendToKelm: Elevated - not started");
        return nullptr;
    }
    if (folder.empty()) folder = ProgramFolder();
    if (folder.empty()) return nullptr;
    const std::string program = folder + "\\" + kProgramFile;
    HINSTANCE started = ShellExecuteW(Hwnd(owner), nullptr, Widen(program).c_str(), L"", L"", SW_HIDE);
    if (reinterpret_cast<INT_PTR>(started) <= 32) return nullptr;

    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_APPSTARTING));
    const uint32_t start = TickCount();
    WindowHandle window = nullptr;
    while (!(window = FindMainWindow())) {
        Trace0(trace, "CM_SendToKelm: Waiting for Kelm execution");
        if (TickCount() - start > waits.startupMs) break;  // it never showed up
        Pause(waits.pollMs);
    }
    SetCursor(previous ? previous : LoadCursor(nullptr, IDC_ARROW));
    return window;
}

bool SendToMainWindow(uint32_t code, std::string_view payload, WindowHandle from, const Waits& waits,
                      const Trace& trace) {
    std::string traced = "DB_SendToKelm:";
    traced.append(payload);
    Trace0(trace, traced);
    // The start-up keys belong to the context menu; the bands have none.
    if (!EnsureMainProgram({}, from, waits, nullptr)) return false;
    WindowHandle main = FindMainWindow();  // looked up again: it may have been re-created
    if (!main) return false;
    SendCopyData(main, from, code, payload);
    return true;
}

bool DeleteFileRetrying(const std::string& path, uint32_t boundMs) {
    const uint32_t start = TickCount();
    while (FileExistsAt(path) && !DeleteFileW(Widen(path).c_str())) {
        if (TickCount() - start > boundMs) return false;
        ProcessPendingMessages();
        Sleep(1);
    }
    return true;
}

bool WriteMessageFile(const std::string& path, const FileMessage& message, const Waits& waits) {
    if (!DeleteFileRetrying(path, waits.deleteRetryMs)) return false;
    win32::UniqueFileHandle file(
        CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    const std::string text = FormatFileMessage(message);
    DWORD written = 0;
    const BOOL ok = WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    // The reader takes the file once it can open it: closed means complete.
    return CloseHandle(file.Release()) && ok && written == text.size();
}

TakeResult TakeMessageFile(const std::string& path, FileMessage& message, const std::function<void()>& opened) {
    if (!FileExistsAt(path)) return TakeResult::Missing;
    // Opening for writing succeeds only once its writer has closed it.
    win32::UniqueFileHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return TakeResult::Busy;
    if (opened) opened();
    std::string text;
    LARGE_INTEGER size{};
    // Two short lines; anything far larger is no message of ours, and a cut
    // one could name other paths than its writer meant.
    constexpr LONGLONG kMaxMessage = 1 << 20;
    bool tooLarge = false;
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0) {
        tooLarge = size.QuadPart > kMaxMessage;
        if (!tooLarge) {
            text.resize(static_cast<size_t>(size.QuadPart));
            DWORD read = 0;
            if (!ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) read = 0;
            text.resize(read);
        }
    }
    file.Reset();  // closed before it is deleted
    DeleteFileW(Widen(path).c_str());
    if (tooLarge) return TakeResult::Malformed;
    auto parsed = ParseFileMessage(text);
    if (!parsed) return TakeResult::Malformed;
    message = std::move(*parsed);
    return TakeResult::Taken;
}

bool SendRequest(uint32_t code, std::string_view payload, WindowHandle owner, const Waits& waits,
                 const Trace& trace, uint32_t* startTick) {
    if (startTick) *startTick = TickCount();
    const std::string folder = ProgramFolder();
    if (folder.empty()) return false;
    std::string traced = "CM_SendToKelm:";
    traced.append(payload);
    Trace0(trace, traced);
    const std::string exchange = ExchangeFolder();
    if (exchange.empty() || !platform::MakeFolders(exchange)) return false;
    const std::string request = exchange + kRequestFile;
    const bool running = FindMainWindow() != nullptr;
    // A request that the running program has not taken yet (it looks every
    // 10 ms, unless it is busy) is given the time to be taken: deleting it
    // would drop a command the user chose a moment ago. A left-over request
    // with no program to take it goes at once.
    for (const uint32_t since = TickCount(); running && FileExistsAt(request);) {
        if (TickCount() - since > waits.deleteRetryMs) break;
        ProcessPendingMessages();
        Sleep(10);
    }
    if (!DeleteFileRetrying(request, waits.deleteRetryMs)) return false;
    if (!EnsureMainProgram(folder, owner, waits, trace)) return false;
    // A program that had to be started gets the whole reply wait once its
    // window is there: its start-up is not its answer's time.
    if (startTick && !running) *startTick = TickCount();
    if (!WriteMessageFile(request, {code, std::string(payload)}, waits)) return false;
    Trace0(trace, "CM_SendToKelm: Sent");
    if (code == CD_CMD_GetAttributesList) Trace0(trace, "CM_GetAttributesList_Requested");
    return true;
}

std::vector<std::string> WaitForReply(uint32_t startTick, const Waits& waits, const Trace& trace, bool* replied) {
    if (replied) *replied = false;
    for (;;) {
        const std::string folder = ProgramFolder();
        const std::string exchange = ExchangeFolder();
        if (folder.empty() || exchange.empty()) {
            Trace0(trace, "CM_InFile_WrongPath - Exiting...");
            return {};
        }
        FileMessage reply;
        auto opened = [&] { Trace0(trace, "CM_InFile_About_To_FileRead"); };
        switch (TakeMessageFile(exchange + kReplyFile, reply, opened)) {
            case TakeResult::Busy:
                Trace0(trace, "CM_InFile_Out.txt_In_Use");
                break;
            case TakeResult::Taken: {
                Trace0(trace, "CM_InFile_FileRead");
                Trace0(trace, "CM_InFile_FileDeleted");
                std::string key = "CM_InFile" + reply.payload;
                Trace0(trace, key);
                if (reply.code == 0) {
                    Trace0(trace, "CM_GetAttributesList_AttributesReceived:" + reply.payload);
                    if (replied) *replied = true;
                    return ReadKeywordList(reply.payload);
                }
                break;
            }
            case TakeResult::Missing:
            case TakeResult::Malformed:
                break;
        }
        Pause(waits.pollMs);
        if (TickCount() - startTick > waits.replyMs) return {};
    }
}

}  // namespace zq::messaging
