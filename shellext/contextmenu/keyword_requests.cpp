/*
 * Turns keyword operations on a set of paths into formatted requests and sends them with the
 * default waits, tracing to the debug log. The three changing commands go through Send and drop
 * its result, so their callers do not learn of a failed send. GetAttributesList calls SendRequest
 * itself, because it also needs the start value to wait for the reply.
 */
#include "shellext/contextmenu/keyword_requests.h"

#include "messaging/channels.h"
#include "messaging/protocol.h"
#include "shellext/common/debug_log.h"

namespace zq::shellext {

namespace {

void Trace(std::string_view key) { DebugLog(key); }

// `newKeyword` is filled only by ModifyAttribute; the other commands leave it empty.
bool Send(unsigned code, std::string keyword, std::string newKeyword, const std::vector<std::string>& paths,
          HWND owner) {
    messaging::KeywordRequest request{code, std::move(keyword), std::move(newKeyword), paths};
    return SendToKelm(code, messaging::FormatKeywordRequest(request), owner);
}

}  // namespace

bool SendToKelm(unsigned code, std::string_view payload, HWND owner) {
    return messaging::SendRequest(code, payload, owner, messaging::Waits{}, Trace);
}

std::vector<std::string> GetAttributesList(const std::vector<std::string>& paths, HWND owner) {
    // Handed to the send and then to WaitForReply, which ties the wait to this request.
    uint32_t start = 0;
    messaging::KeywordRequest request{messaging::CD_CMD_GetAttributesList, {}, {}, paths};
    if (!messaging::SendRequest(request.code, messaging::FormatKeywordRequest(request), owner, messaging::Waits{},
                                Trace, &start)) {
        // When the send fails there is no reply to wait for, so the caller gets an empty list at
        // once.
        return {};
    }
    return messaging::WaitForReply(start, messaging::Waits{}, Trace);
}

void AddAttribute(const std::vector<std::string>& paths, const std::string& keyword, HWND owner) {
    Trace("CM_AddAttribute");
    Send(messaging::CD_CMD_AddAttribute, keyword, {}, paths, owner);
}

void DeleteAttribute(const std::vector<std::string>& paths, const std::string& keyword, HWND owner) {
    Trace("CM_DeleteAttribute");
    Send(messaging::CD_CMD_DeleteAttribute, keyword, {}, paths, owner);
}

void ModifyAttribute(const std::vector<std::string>& paths, const std::string& oldKeyword,
                     const std::string& newKeyword, HWND owner) {
    Trace("CM_ModifyAttribute");
    Send(messaging::CD_CMD_ModifyAttribute, oldKeyword, newKeyword, paths, owner);
}

}  // namespace zq::shellext
