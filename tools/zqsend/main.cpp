// zqsend: talks to the running main program the way the shell extensions do.
//
//   zqsend query TEXT [--folder PATH] [--filter MASKS] [--at X,Y]
//       a desk band query, or an Explorer query below PATH; MASKS is
//       "|"-separated ("*.*" when absent); X,Y is the band's top-left corner
//       (default: near the left of the work area's bottom edge, or its top
//       for an Explorer query)
//   zqsend keywords list PATH...
//   zqsend keywords add PATH... KEYWORD
//   zqsend keywords delete PATH... KEYWORD
//   zqsend keywords modify PATH... OLD NEW
//
// The main program is started (hidden) when its window is missing; its
// folder comes from the registry value the extensions read. `list` waits
// up to 10 s for the reply (the context menu waits 2 s). Exit codes: 0 sent
// (and, for list, a reply came), 1 nothing could be sent or no reply, 2 usage.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "messaging/channels.h"
#include "tools/console_text.h"

namespace {

using namespace zq::messaging;

int Usage(const char* why) {
    zq::tools::Write(stderr, std::string("zqsend: ") + why +
                                 "\n"
                                 "usage: zqsend query TEXT [--folder PATH] [--filter MASKS] [--at X,Y]\n"
                                 "       zqsend keywords list|add|delete|modify PATH... [KEYWORD [NEWKEYWORD]]\n");
    return 2;
}

int Query(const std::vector<std::string>& args) {
    if (args.empty()) return Usage("query needs its text");
    QueryRequest q;
    q.query = args[0];
    // The bands refuse these too: a "|" would split the query into fields.
    if (q.query.find_first_of("|\r\n") != std::string::npos) return Usage("a query cannot hold \"|\" or a line break");
    std::string filter = "*.*";
    bool explorer = false;
    bool at = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (i + 1 >= args.size()) return Usage("an option needs a value");
        const std::string& value = args[i + 1];
        if (args[i] == "--folder") {
            q.folder = value;
            explorer = true;
        } else if (args[i] == "--filter") {
            filter = value;
        } else if (args[i] == "--at") {
            if (std::sscanf(value.c_str(), "%d,%d", &q.x, &q.y) != 2) return Usage("--at takes X,Y");
            at = true;
        } else {
            return Usage("unknown option");
        }
        ++i;
    }
    q.masks = SplitFields(filter);
    if (!at) {
        // As if the band sat near the left end of the taskbar (the window
        // opens above it), or of an Explorer toolbar at the top of the screen.
        RECT work{0, 0, 800, 600};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        q.x = work.left + 112;
        q.y = explorer ? work.top + 40 : work.bottom;
    }
    const uint32_t code = explorer ? CD_CMD_ExplorerQuery : CD_CMD_DeskBandQuery;
    return SendToMainWindow(code, FormatQuery(code, q), nullptr, Waits{}, nullptr) ? 0 : 1;
}

int Keywords(const std::vector<std::string>& args) {
    if (args.empty()) return Usage("keywords needs a command");
    const std::string& verb = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    KeywordRequest r;
    size_t keywordArgs = 0;
    if (verb == "list") r.code = CD_CMD_GetAttributesList;
    else if (verb == "add") r.code = CD_CMD_AddAttribute, keywordArgs = 1;
    else if (verb == "delete") r.code = CD_CMD_DeleteAttribute, keywordArgs = 1;
    else if (verb == "modify") r.code = CD_CMD_ModifyAttribute, keywordArgs = 2;
    else return Usage("unknown keywords command");
    if (rest.size() < keywordArgs + 1) return Usage("keywords needs paths and its keywords");
    r.paths.assign(rest.begin(), rest.end() - static_cast<std::ptrdiff_t>(keywordArgs));
    if (keywordArgs >= 1) r.keyword = rest[rest.size() - keywordArgs];
    if (keywordArgs == 2) r.newKeyword = rest.back();

    Waits waits;
    // Not a shell thread: it can wait for a program that starts slowly.
    waits.replyMs = 10000;
    uint32_t start = 0;
    if (!SendRequest(r.code, FormatKeywordRequest(r), nullptr, waits, nullptr, &start)) {
        zq::tools::Write(stderr, "zqsend: no program folder, or the program could not be started\n");
        return 1;
    }
    if (r.code != CD_CMD_GetAttributesList) return 0;
    bool replied = false;
    for (const std::string& keyword : WaitForReply(start, waits, nullptr, &replied)) {
        zq::tools::Write(stdout, keyword + "\n");
    }
    if (!replied) zq::tools::Write(stderr, "zqsend: no reply\n");
    return replied ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = zq::tools::Arguments(argc, argv);
    if (!args.empty()) args.erase(args.begin());
    if (args.empty()) return Usage("missing command");
    std::string command = args[0];
    args.erase(args.begin());
    if (command == "query") return Query(args);
    if (command == "keywords") return Keywords(args);
    return Usage("unknown command");
}
