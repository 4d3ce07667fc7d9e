// The message protocol between the shell extensions and the main program:
// command codes, "|"-separated payloads, keyword lists and the request and
// reply files. Portable: the Win32 channels (WM_COPYDATA, the files in the
// program folder) are built on top of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq::messaging {

enum CommandCode : uint32_t {
    CD_CMD_GetAttributesList = 0,
    CD_CMD_AddAttribute = 1,
    CD_CMD_DeleteAttribute = 2,
    CD_CMD_ModifyAttribute = 3,
    CD_CMD_ExplorerQuery = 99,
    CD_CMD_DeskBandQuery = 100,
    CD_CMD_DeskBandShow = 101,
    CD_CMD_DeskBandHide = 102,
    CD_CMD_State = 103,
};

// "CD_CMD_AddAttribute" and so on; "" for an unknown code.
const char* CommandName(uint32_t code);

inline constexpr char kSeparator = '|';
inline constexpr char kRequestFile[] = "in.txt";
inline constexpr char kReplyFile[] = "out.txt";
inline constexpr char kProgramFile[] = "Zephyrquill.exe";
inline constexpr char kMainWindowClass[] = "TKelm";
inline constexpr char kMainWindowCaption[] = "Zephyrquill";
inline constexpr char kReceiverWindowClass[] = "TForm2";
inline constexpr char kReceiverWindowCaption[] = "DeskBandReceiver";
inline constexpr char kMutexName[] = "Zephyrquill";

// Payloads are UTF-8. Older senders wrote the ANSI code page; their bytes
// are seldom valid UTF-8, so a payload that is not is read as ANSI text.
bool IsValidUtf8(std::string_view text);
std::string ReceivedText(std::string_view payload);

// Splits at every "|": empty fields between separators are kept, a trailing
// empty field is dropped, an empty text has no fields. Used for the query
// codes 99 and 100 and for every file-channel payload.
std::vector<std::string> SplitFields(std::string_view payload);

// The window channel's own forms for codes 0 to 3.
struct PathKeyword {
    std::string path, keyword;  // keyword: everything after the first "|"
};
struct PathKeywords {
    std::string path, oldKeyword, newKeyword;  // newKeyword: everything after the second "|"
};
PathKeyword SplitPathKeyword(std::string_view payload);
PathKeywords SplitPathKeywords(std::string_view payload);

// A query from a band: query, x, y, [folder,] masks.
struct QueryRequest {
    std::string query;
    int x = 0;
    int y = 0;
    std::string folder;  // code 99 only: the Explorer location, "/" turned into "\"
    std::vector<std::string> masks;
};
// nullopt when a field is missing or x or y is not a decimal integer.
std::optional<QueryRequest> ParseQuery(uint32_t code, std::string_view payload);
std::string FormatQuery(uint32_t code, const QueryRequest& request);

// Keyword lists: joined with "|"; a keyword with a space, a control
// character, a double quote or "|" is quoted with inner quotes doubled.
std::string WriteKeywordList(const std::vector<std::string>& keywords);
std::vector<std::string> ReadKeywordList(std::string_view text);

// A request or reply file: line 1 the code in decimal, line 2 the payload,
// both ended by CR LF.
struct FileMessage {
    uint32_t code = 0;
    std::string payload;
};
std::string FormatFileMessage(const FileMessage& message);
// nullopt when line 1 is not a decimal number. The payload comes back as
// UTF-8 (see ReceivedText).
std::optional<FileMessage> ParseFileMessage(std::string_view text);

// The file-channel payloads of codes 0 to 3: keyword fields first, then paths.
struct KeywordRequest {
    uint32_t code = 0;
    std::string keyword;     // codes 1 and 2; the old keyword for code 3
    std::string newKeyword;  // code 3
    std::vector<std::string> paths;
};
std::optional<KeywordRequest> ParseKeywordRequest(uint32_t code, std::string_view payload);
std::string FormatKeywordRequest(const KeywordRequest& request);

}  // namespace zq::messaging
