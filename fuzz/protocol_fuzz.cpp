// Payloads, keyword lists and request files from any bytes: parsing never
// fails, and what a keyword list reads back writes and reads the same again.
#include <cstdint>

#include "messaging/protocol.h"

using namespace zq::messaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)SplitFields(text);
    (void)SplitPathKeywords(text);
    for (uint32_t code : {0u, 1u, 2u, 3u}) (void)ParseKeywordRequest(code, text);
    if (auto q = ParseQuery(CD_CMD_ExplorerQuery, text)) (void)FormatQuery(CD_CMD_ExplorerQuery, *q);
    (void)ParseQuery(CD_CMD_DeskBandQuery, text);
    (void)ParseFileMessage(text);

    std::vector<std::string> keywords = ReadKeywordList(text);
    if (ReadKeywordList(WriteKeywordList(keywords)) != keywords) __builtin_trap();
    return 0;
}
