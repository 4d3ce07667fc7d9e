/*
 * Serves requests from two channels, WM_COPYDATA messages and a request file polled by timer, by
 * calling the engine and the main window through the host. A window message changes one path per
 * command while a request file may name many, and keyword lists go back through the reply file
 * whichever channel asked. Exceptions thrown while a request is served are caught and logged at
 * the channel's entry. Information boxes raised while a sender waits gather in deferred_, and
 * DeferredTimer shows them once no sent message is being served.
 */
#include "app/message_handling.h"

#include <cstring>
#include <utility>

#include "app/program.h"
#include "engine/core.h"
#include "messaging/channels.h"
#include "messaging/protocol.h"
#include "platform/failure_log.h"
#include "platform/platform.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/monitors.h"

namespace zq::app {
namespace {

using namespace zq::messaging;

// A keyword travels as one line of a reply file: one with a line break could
// never be listed again, so no command may store one.
bool StorableKeyword(std::string_view keyword) { return keyword.find_first_of("\r\n") == std::string_view::npos; }

// Paths go to the engine as UTF-16, while keywords stay narrow strings.
std::u16string WidePath(std::string_view path) { return platform::ToUtf16(path); }

}  // namespace

namespace {

// Holds back the information boxes shown while it lives, for the handler's
// own list; other kinds of dialog are never part of serving a message.
class HeldBackInforms final : public ui::Dialogs {
public:
    // previous_ is read before SetDialogs replaces the current object. With nested messages the
    // inner instance therefore remembers the outer one and hands back to it.
    explicit HeldBackInforms(std::vector<std::string>& into) : into_(into), previous_(ui::CurrentDialogs()) {
        ui::SetDialogs(this);
    }
    ~HeldBackInforms() override { ui::SetDialogs(&previous_); }
    void Inform(const std::string& text) override { into_.push_back(text); }
    void Warn(const std::string& text, const std::string& title, HWND owner) override {
        previous_.Warn(text, title, owner);
    }
    // The caller needs the answer before it can go on, so a question cannot be put off and goes
    // straight to the previous dialogs.
    ui::Answer WarnYesNoCancel(const std::string& text) override { return previous_.WarnYesNoCancel(text); }
    ui::Answer ConfirmYesNo(const std::string& text) override { return previous_.ConfirmYesNo(text); }
    bool InputBox(const std::string& caption, const std::string& prompt, std::string& value) override {
        return previous_.InputBox(caption, prompt, value);
    }

private:
    std::vector<std::string>& into_;
    ui::Dialogs& previous_;
};

}  // namespace

// The host is borrowed and must outlive this object. Neither timer is started here, and both
// callbacks capture this, so the object has to stay at its address.
MessageHandling::MessageHandling(MessageHost& host)
    : InTimer(kInTimerMs), DeferredTimer(kInTimerMs), host_(host) {
    InTimer.onTimer = [this] { InTimerTimer(); };
    DeferredTimer.onTimer = [this] { ShowDeferredMessages(); };
}

// owned_ is declared before host_ in the class and so is initialised first; with the two swapped,
// host_ would bind through a null pointer.
MessageHandling::MessageHandling(std::unique_ptr<MessageHost> host)
    : InTimer(kInTimerMs), DeferredTimer(kInTimerMs), owned_(std::move(host)), host_(*owned_) {
    InTimer.onTimer = [this] { InTimerTimer(); };
    DeferredTimer.onTimer = [this] { ShowDeferredMessages(); };
}

void MessageHandling::ShowDeferredMessages() {
    // A query's own message pump may run this timer while another sender
    // still waits for its answer: later, then.
    if (servingSent_ > 0 || InSendMessage()) return;
    // A message box pumps messages while it is open, so a timer left running could tick again
    // behind it.
    DeferredTimer.Stop();
    std::vector<std::string> texts;
    // Emptying deferred_ first keeps the loop valid: a message served while a box is open may
    // append to deferred_, and it then starts the timer again for its own texts.
    texts.swap(deferred_);
    for (const std::string& text : texts) {
        // Caught per text, so one box that fails does not lose the ones after it.
        try {
            ui::CurrentDialogs().Inform(text);
        } catch (...) {
            platform::LogSwallowedFailure("deferred message");
        }
    }
}

// ---------------------------------------------------------------------------
// The window channel

LRESULT MessageHandling::WMCopyData(const COPYDATASTRUCT* data) {
    if (!data) return 0;
    // The text ends at its first zero byte; a sender that left it out gets
    // no more than the bytes it declared.
    // UTF-8, or an older sender's ANSI text.
    std::string payload;
    if (data->lpData && data->cbData > 0) {
        const char* text = static_cast<const char*>(data->lpData);
        // With cbData 10 and a zero byte after "a.txt", 5 bytes are taken; with no zero byte, all
        // 10 are.
        payload = messaging::ReceivedText(std::string_view(text, strnlen(text, data->cbData)));
    }
    // ShowDeferredMessages leaves the list alone while servingSent_ is above zero, so a larger
    // size afterwards means that this message, or one nested in it, added a text.
    const size_t heldBefore = deferred_.size();
    LRESULT result = 0;
    {
        // A depth and not a flag, because a dialog or query that pumps messages can let a second
        // message in before the first is done.
        ++servingSent_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{servingSent_};
        // Declared after leave and so destroyed before it: the usual dialogs are back before the
        // depth drops.
        HeldBackInforms held(deferred_);
        result = WMCopyData(data->dwData, payload);
    }
    if (deferred_.size() > heldBefore) DeferredTimer.Start();
    return result;
}

// The answer depends on the code alone and is settled before any work: 1 tells the sender that the
// command is known, not that it succeeded. CD_CMD_State is acted on below yet answered with 0.
LRESULT MessageHandling::WMCopyData(uintptr_t code, std::string_view payload) {
    host_.DebugLog("KW_WMCopyData");
    LRESULT result = 0;
    switch (code) {
        case CD_CMD_GetAttributesList:
        case CD_CMD_AddAttribute:
        case CD_CMD_DeleteAttribute:
        case CD_CMD_ModifyAttribute:
        case CD_CMD_ExplorerQuery:
        case CD_CMD_DeskBandQuery: result = 1; break;
        default: break;
    }
    // Exactly 1048576 bytes still pass. A longer payload does nothing, but the sender gets the
    // answer already chosen for its code.
    if (payload.size() > kMaxPayload) return result;
    try {
        switch (code) {
            case CD_CMD_AddAttribute:
            case CD_CMD_DeleteAttribute: {
                PathKeyword pk = SplitPathKeyword(payload);
                TCore* core = host_.Engine();
                if (!core) break;
                if (code == CD_CMD_AddAttribute) {
                    // Only storing is checked; a delete stores nothing, so it takes the keyword as
                    // it comes.
                    if (StorableKeyword(pk.keyword)) core->AddAttribute(WidePath(pk.path), pk.keyword);
                } else {
                    core->DeleteAttribute(WidePath(pk.path), pk.keyword);
                }
                break;
            }
            case CD_CMD_ModifyAttribute: {
                PathKeywords pk = SplitPathKeywords(payload);
                TCore* core = host_.Engine();
                if (core && StorableKeyword(pk.newKeyword)) {
                    core->ModifyAttribute(WidePath(pk.path), pk.oldKeyword, pk.newKeyword);
                }
                break;
            }
            case CD_CMD_GetAttributesList:
                // Written before this call returns, so the attempt to write the reply is over by
                // the time the sender has its answer.
                SendToContextMenu(0, WriteKeywordList(KeywordsOf(std::string(payload))));
                host_.DebugLog("KW_AttributesSent");
                break;
            case CD_CMD_ExplorerQuery:
            case CD_CMD_DeskBandQuery: Query(static_cast<uint32_t>(code), payload); break;
            case CD_CMD_State: {
                std::string key = "KW_WMCopyData_CD_CMD_State_";
                key.append(payload);
                host_.DebugLog(key);
                // Only the exact text "1" hides the band; any other payload, an empty one
                // included, shows it.
                SendToDeskBand(payload == "1" ? CD_CMD_DeskBandHide : CD_CMD_DeskBandShow, "0");
                break;
            }
            default: break;
        }
    } catch (...) {
        platform::LogSwallowedFailure("window message");
        // A handler that fails leaves things as far as it got.
    }
    return result;
}

MessageHandling::Placement MessageHandling::PlaceForQuery(uint32_t code, int x, int y, int width, int height,
                                                          const RECT& workArea) {
    // Its left edge 12 pixels left of the box's; below the Explorer toolbar,
    // or above the taskbar's search box.
    const int left = x - 12;
    // For a box at (500, 1040) and a window 800 by 600, the desk band case gives left 488 and top
    // 440, so the window's bottom edge meets the box's top at 1040. An Explorer box at (500, 100)
    // gives top 128, whatever the height.
    const int top = code == CD_CMD_ExplorerQuery ? y + 28 : y - height;
    // Whole on the box's monitor, the taskbar left uncovered.
    const RECT inside = ui::KeepInside({left, top, left + width, top + height}, workArea);
    return {inside.left, inside.top};
}

void MessageHandling::Query(uint32_t code, std::string_view payload) {
    host_.DebugLog("KW_Query");
    std::optional<QueryRequest> q = ParseQuery(code, payload);
    if (!q) {
        // Any process can send this: a message box per bad message would let
        // it pile boxes up, so a bad query is only logged.
        host_.DebugLog("KW_Query_Refused");
        return;
    }
    // Shown before it is measured: a minimised window has to be back at normal size for its
    // rectangle to give the width and height used below.
    host_.ShowMainWindow();
    RECT r = host_.MainWindowRect();
    // The work area comes from the box's position, not the window's, so the results open on the
    // monitor where the query was typed.
    Placement p = PlaceForQuery(code, q->x, q->y, r.right - r.left, r.bottom - r.top, ui::WorkAreaAt({q->x, q->y}));
    host_.MoveMainWindow(p.left, p.top);
    host_.LastFilters() = q->masks;
    // Only an Explorer query is limited to its folder; one from the desk band passes an empty
    // folder and searches everywhere.
    host_.Go(q->query, q->masks, code == CD_CMD_ExplorerQuery ? q->folder : std::string());
}

// ---------------------------------------------------------------------------
// The file channel

std::vector<std::string> MessageHandling::KeywordsOf(const std::string& path) {
    std::vector<std::string> list;
    // Without an engine the list stays empty, which the caller cannot tell from a path that has no
    // keywords.
    if (TCore* core = host_.Engine()) core->GetAttributesList(WidePath(path), list);
    return list;
}

// Narrows the first list by each further one. {"Red", "blue"} with {"BLUE", "red", "x"} gives
// {"Red", "blue"}. One empty list empties the result, and a keyword repeated in the first list
// stays repeated.
std::vector<std::string> MessageHandling::CommonKeywords(const std::vector<std::vector<std::string>>& lists) {
    if (lists.empty()) return {};
    std::vector<std::string> result = lists[0];
    for (size_t i = 1; i < lists.size(); ++i) {
        std::vector<std::string> other;
        other.reserve(lists[i].size());
        for (const std::string& k : lists[i]) other.push_back(platform::LowerCase(k));
        std::vector<std::string> kept;
        for (std::string& k : result) {
            const std::string lower = platform::LowerCase(k);
            for (const std::string& o : other) {
                if (o == lower) {
                    // The break ends the search at the first match, so a keyword is moved out once
                    // even if the other list holds it twice.
                    kept.push_back(std::move(k));
                    break;
                }
            }
        }
        result = std::move(kept);
    }
    return result;
}

void MessageHandling::InTimerTimer() {
    const std::string request = host_.ExchangeFolder() + kRequestFile;
    FileMessage m;
    TakeResult taken = TakeMessageFile(request, m, [this] { host_.DebugLog("KW_InFile"); });
    // A file whose first line is no number was removed unread: it is never
    // looked at again.
    if (taken != TakeResult::Taken) return;
    // The window channel's limit applies here too; an oversized list request ends without a reply
    // file.
    if (m.payload.size() > kMaxPayload) return;
    try {
        ServeRequest(m.code, m.payload);
    } catch (...) {
        platform::LogSwallowedFailure("request file");
    }
}

// Field order differs by command: add and delete take the keyword and then paths, modify takes the
// old keyword, the new one and then paths, and a list request is all paths. So {"tax", "C:\a",
// "C:\b"} adds "tax" to both. If one path throws, those before it stay changed and the rest are
// skipped.
void MessageHandling::ServeRequest(uint32_t code, std::string_view payload) {
    std::vector<std::string> f = SplitFields(payload);
    TCore* core = host_.Engine();
    switch (code) {
        case CD_CMD_AddAttribute:
        case CD_CMD_DeleteAttribute:
            if (f.size() < 2 || !core) return;
            if (code == CD_CMD_AddAttribute && !StorableKeyword(f[0])) return;
            for (size_t i = 1; i < f.size(); ++i) {
                if (code == CD_CMD_AddAttribute) {
                    core->AddAttribute(WidePath(f[i]), f[0]);
                } else {
                    core->DeleteAttribute(WidePath(f[i]), f[0]);
                }
            }
            return;
        case CD_CMD_ModifyAttribute:
            if (f.size() < 3 || !core || !StorableKeyword(f[1])) return;
            for (size_t i = 2; i < f.size(); ++i) core->ModifyAttribute(WidePath(f[i]), f[0], f[1]);
            return;
        case CD_CMD_GetAttributesList: {
            if (f.empty()) {
                SendToContextMenu(0, "");
                return;
            }
            std::vector<std::string> common;
            // Caught here and not left to InTimerTimer, so that a failure still produces a reply,
            // with an empty list.
            try {
                std::vector<std::vector<std::string>> lists;
                lists.reserve(f.size());
                for (const std::string& path : f) lists.push_back(KeywordsOf(path));
                common = CommonKeywords(lists);
            } catch (...) {
                platform::LogSwallowedFailure("common keywords");
                common.clear();
            }
            SendToContextMenu(0, WriteKeywordList(common));
            host_.DebugLog("KW_AttributesSent");
            return;
        }
        default: return;  // the file is gone already
    }
}

void MessageHandling::SendToContextMenu(uint32_t code, const std::string& text) {
    Waits waits;  // the delete retries end after waits.deleteRetryMs
    WriteMessageFile(host_.ExchangeFolder() + kReplyFile, {code, text}, waits);
}

// ---------------------------------------------------------------------------
// The desk band

void MessageHandling::SendToDeskBand(uint32_t code, const std::string& text) {
    if (!FindReceiverWindow()) {
        // One report at a time: more commands while it is up add no boxes.
        if (reportingNoReceiver_) return;
        reportingNoReceiver_ = true;
        // The flag must be cleared even when the box fails, or later commands without a receiver
        // would return silently.
        try {
            // Under a copy-data message this only queues the text, and the activation window below
            // appears at once; otherwise it follows the box.
            ui::CurrentDialogs().Inform(kDeskbarNotActivated);
        } catch (...) {
            platform::LogSwallowedFailure("no-receiver report");
        }
        reportingNoReceiver_ = false;
        host_.ShowDeskbarForm();
        return;
    }
    SendCopyData(FindReceiverWindow(), host_.MainWindow(), code, text);
}

void MessageHandling::TrayIconClick() {
    // The search box needs both conditions. A receiver that exists is used whatever the shell
    // hosts, and where bands are possible but none answers, SendToDeskBand reports it.
    if (!FindReceiverWindow() && !host_.DeskBandsAvailable()) {
        host_.ShowSearchBox();
        return;
    }
    SendToDeskBand(CD_CMD_State, "0");
}

// ---------------------------------------------------------------------------
// TKelm as the host

namespace {

// Holds only a reference, so the Program must outlive it. Each call looks the value up afresh, so
// an engine created or released later is seen by the next request.
class KelmMessageHost final : public MessageHost {
public:
    explicit KelmMessageHost(Program& program) : p_(program) {}
    TCore* Engine() override { return p_.Kelm.Core.get(); }
    void Go(const std::string& query, const std::vector<std::string>& masks, const std::string& folder) override {
        p_.Kelm.Go(query, masks, folder);
    }
    std::vector<std::string>& LastFilters() override { return p_.Kelm.LastFilters; }
    void ShowMainWindow() override { p_.Kelm.RestoreShowAndForeground(); }
    RECT MainWindowRect() override { return p_.Kelm.WindowRect(); }
    void MoveMainWindow(int left, int top) override { p_.Kelm.SetPosition(left, top); }
    void ShowDeskbarForm() override { p_.Deskbar.Show(); }
    void DebugLog(std::string_view key) override { p_.Kelm.DebugLog(key); }
    HWND MainWindow() override { return p_.Kelm.Handle(); }
    std::string ExchangeFolder() override { return p_.env.places.exchange; }
    // With no check set in env, desk bands count as available.
    bool DeskBandsAvailable() override { return !p_.env.shellHostsDeskBands || p_.env.shellHostsDeskBands(); }
    void ShowSearchBox() override { p_.Kelm.ShowSearchBox(); }

private:
    Program& p_;
};

}  // namespace

std::unique_ptr<MessageHost> MakeKelmMessageHost(Program& program) {
    return std::make_unique<KelmMessageHost>(program);
}

}  // namespace zq::app
