/*
 * Loads and saves the program's settings and window position in an INI file through the Windows
 * profile calls. One table of integer keys drives both ReadOptions and WriteOptions; dates,
 * folders, hotkey and web addresses are handled individually around it. Reading starts from the
 * defaults and replaces a number only when its text parses, so a damaged entry costs just that
 * setting. Both writers call StartUnicodeFile before their first value, because the profile calls
 * keep whatever encoding the file already has, and both end with a flush.
 */
#include "app/settings/options.h"

#include <windows.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/config.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace zq::app {
namespace {

constexpr char kCommon[] = "Common";
constexpr char kTroubleshooting[] = "Troubleshooting";
constexpr char kArea[] = "IndexingArea";
constexpr char kWeb[] = "Web";
constexpr char kSearchBox[] = "SearchBox";
constexpr char kPlacement[] = "Placement";

// The pointer to member lets one row serve reading and writing, so a new integer setting needs a
// field in Options and a row in the table, with no further code.
struct IntKey {
    const char* section;
    const char* key;
    int Options::*field;
};

// The settings table, in file order; LastReindex sits between Startup and
// BlockInTaskBar (index kLastReindexAfter).
constexpr IntKey kIntKeys[] = {
    {kCommon, "RunMinimized", &Options::RunMinimized},
    {kCommon, "Pinned", &Options::Pinned},
    {kCommon, "ReindexingDaysDelta", &Options::ReindexingDaysDelta},
    {kCommon, "FirstTimeShow", &Options::FirstTimeShow},
    {kCommon, "IndexRemovables", &Options::IndexRemovables},
    {kCommon, "Indexed", &Options::Indexed},
    {kCommon, "FileDetails", &Options::FileDetails},
    {kCommon, "Startup", &Options::Startup},
    {kCommon, "BlockInTaskBar", &Options::BlockInTaskBar},
    {kCommon, "KelmPinned", &Options::KelmPinned},
    {kCommon, "MinimizeWarning", &Options::MinimizeWarning},
    {kTroubleshooting, "DisableWatch", &Options::DisableWatch},
    {kTroubleshooting, "DisableBackgroundReindexing", &Options::DisableBackgroundReindexing},
    {kTroubleshooting, "DisableAutosaving", &Options::DisableAutosaving},
    {kTroubleshooting, "DisableSavingOnExit", &Options::DisableSavingOnExit},
    {kTroubleshooting, "DisableContextMenu", &Options::DisableContextMenu},
    {kTroubleshooting, "DisableCatchUp", &Options::DisableCatchUp},
};
// The index of the row that LastReindex is written in front of: rows 0 to 7 come first, then
// LastReindex, then row 8. A row inserted or removed above that point means this number must
// change too.
constexpr size_t kLastReindexAfter = 8;
constexpr char kLastReindexKey[] = "LastReindex";

// The scheme is matched in any letter case, and a bare scheme with nothing behind it is refused.
bool IsWebAddress(const std::string& address) {
    const std::string lower = platform::LowerCase(address);
    for (std::string_view scheme : {"http://", "https://"}) {
        // Something after the scheme, and nothing that could end the
        // address early or open a second one.
        if (lower.size() > scheme.size() && lower.compare(0, scheme.size(), scheme) == 0) {
            return lower.find_first_of(" \t\"\r\n", scheme.size()) == std::string::npos;
        }
    }
    return false;
}

// The profile calls in UTF-16. They read an older 8-bit file in the system
// code page, and keep writing a file in the form it has: a new file starts
// with the UTF-16LE mark so that it is written in Unicode from then on.
std::wstring ReadWide(const std::string& ini, const char* section, const char* key, const wchar_t* fallback) {
    // A value of 255 or more characters fills the first buffer of 256, so the call returns 255,
    // and 255 + 1 is not below 256. The buffer then grows to 1024, 4096 and so on. At 1,048,576
    // characters the loop stops and returns what fitted, which bounds the memory a huge value can
    // take.
    const std::wstring file = platform::Widen(ini);
    const std::wstring wideSection = platform::Widen(section);
    const std::wstring wideKey = platform::Widen(key);
    std::wstring buffer(256, L'\0');
    for (;;) {
        DWORD got = GetPrivateProfileStringW(wideSection.c_str(), wideKey.c_str(), fallback, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), file.c_str());
        // size - 1 means the value was cut; try again with more room.
        if (got + 1 < buffer.size() || buffer.size() >= (1u << 20)) {
            buffer.resize(got);
            return buffer;
        }
        buffer.resize(buffer.size() * 4);
    }
}

// A missing key and an empty value both come back as an empty string; a caller that must tell them
// apart uses ReadWide with a fallback of its own.
std::string ReadString(const std::string& ini, const char* section, const char* key) {
    return platform::Narrow(ReadWide(ini, section, key, L""));
}

// An empty value is still passed as a valid pointer, so the key is written with nothing after it.
// Only a null pointer would delete the key.
bool WriteString(const std::string& ini, const char* section, const char* key, const std::string& value) {
    return WritePrivateProfileStringW(platform::Widen(section).c_str(), platform::Widen(key).c_str(),
                                      platform::Widen(value).c_str(), platform::Widen(ini).c_str()) != 0;
}

// A section removed whole (key nullptr), or, with nothing, the cache flushed.
void Flush(const std::string& ini, const char* section = nullptr) {
    const std::wstring wideSection = section ? platform::Widen(section) : std::wstring();
    WritePrivateProfileStringW(section ? wideSection.c_str() : nullptr, nullptr, nullptr, platform::Widen(ini).c_str());
}

void StartUnicodeFile(const std::string& ini) {
    // CREATE_NEW fails when the file exists, so existing settings are never truncated and the mark
    // can only land at the very start of a fresh file.
    win32::UniqueFileHandle file(CreateFileW(platform::Widen(ini).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;  // there already, or not ours to make
    const unsigned char mark[] = {0xFF, 0xFE};
    DWORD written = 0;
    WriteFile(file.Get(), mark, sizeof mark, &written, nullptr);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Accepts the full range of int with blanks around it and one optional sign. Empty text, a sign
// alone, any other character or a number out of range gives nullopt, never a partial value.
std::optional<int> ParseInteger(const std::string& text) {
    size_t i = 0, end = text.size();
    while (i < end && IsBlank(text[i])) ++i;
    while (end > i && IsBlank(text[end - 1])) --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == end) return std::nullopt;
    long long value = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // Testing after each digit keeps value far below the limit of long long however many
        // digits follow. 2147483648 is let through here because it is valid with a minus sign; the
        // test after the loop refuses it without one.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int>(value);
}

// Both the given separator and a plain point are taken, so with a comma as separator "45000,5" and
// "45000.5" both give 45000.5. Text written with a comma is refused if the separator passed here
// is a point, so reader and writer need the same one.
std::optional<double> ParseDateTime(const std::string& text, char separator) {
    size_t i = 0, end = text.size();
    while (i < end && IsBlank(text[i])) ++i;
    while (end > i && IsBlank(text[end - 1])) --end;
    if (i == end) return std::nullopt;
    std::string c;
    bool seenPoint = false;
    for (; i < end; ++i) {
        char ch = text[i];
        if (ch == separator || ch == '.') {
            if (seenPoint) return std::nullopt;
            seenPoint = true;
            c.push_back('.');
        } else if ((ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == 'e' || ch == 'E') {
            // Limiting the characters shuts out forms that strtod would accept by itself, such as
            // "inf", "nan" and hexadecimal numbers.
            c.push_back(ch);
        } else {
            return std::nullopt;
        }
    }
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise reject a good value.
    errno = 0;
    char* stop = nullptr;
    double value = std::strtod(c.c_str(), &stop);
    // The whole text must be used: "1-2" passes the character test, but strtod stops after the 1,
    // so it is refused.
    if (stop != c.c_str() + c.size() || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string FormatDateTime(double value, char separator) {
    char buf[64];
    // Fifteen significant digits keep the text free of binary rounding noise, though the value
    // read back may differ in its last bits.
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string s = buf;
    for (char& ch : s) {
        if (ch == '.') ch = separator;
    }
    return s;
}

char UserDecimalSeparator() {
    wchar_t buf[8] = {};
    int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, 8);
    // n counts the terminator: one character means n == 2. The numbers are
    // written in ASCII, so only an ASCII separator can be used.
    return n == 2 && buf[0] != L'\0' && buf[0] < 0x80 ? static_cast<char>(buf[0]) : '.';
}

// Reports no failure: with no file at all, every setting simply ends up at its default.
Options ReadOptions(const std::string& iniPath, char decimalSeparator) {
    Options o;
    for (const IntKey& k : kIntKeys) {
        if (auto v = ParseInteger(ReadString(iniPath, k.section, k.key))) o.*k.field = *v;
    }
    if (auto v = ParseDateTime(ReadString(iniPath, kCommon, kLastReindexKey), decimalSeparator)) {
        o.LastReindex = *v;
    }
    if (auto v = ParseInteger(ReadString(iniPath, kArea, "AreaAll"))) o.AreaAll = *v;
    // Count is an upper limit, not a promise: with Count=5 and Folder3 empty, two folders are
    // read. A missing, unreadable, zero or negative Count gives none.
    auto count = ParseInteger(ReadString(iniPath, kArea, "Count"));
    // Folders are written without gaps: the first empty one ends the list.
    for (int i = 1; count && i <= *count; ++i) {
        std::string key = "Folder" + std::to_string(i);
        std::string folder = ReadString(iniPath, kArea, key.c_str());
        if (folder.empty()) break;
        o.AreaFolders.push_back(folder);
    }
    // A missing key keeps the default; an empty one means no hotkey.
    if (ReadWide(iniPath, kSearchBox, "Hotkey", L"\x01") != L"\x01") {
        // Reached when the fallback did not come back, which shows that the key exists even if its
        // value is empty.
        o.SearchBoxHotkey = ReadString(iniPath, kSearchBox, "Hotkey");
    }
    o.ReportedHotkeyClash = ReadString(iniPath, kSearchBox, "HotkeyClash");
    o.HomePage = ReadString(iniPath, kWeb, "HomePage");
    o.ProductPage = ReadString(iniPath, kWeb, "ProductPage");
    o.SupportPage = ReadString(iniPath, kWeb, "SupportPage");
    // The shell opens these: anything but a web address (a program, a
    // document, a share) falls back to the default.
    if (!IsWebAddress(o.HomePage)) o.HomePage = kDefaultHomePage;
    if (!IsWebAddress(o.ProductPage)) o.ProductPage = kDefaultProductPage;
    if (!IsWebAddress(o.SupportPage)) o.SupportPage = kDefaultSupportPage;
    return o;
}

// Returns false if any value could not be written, but still tries the rest: each write stands to
// the left of && so that it runs even after a failure. The three web addresses are read from the
// file but not written here.
bool WriteOptions(const std::string& iniPath, const Options& o, char decimalSeparator) {
    StartUnicodeFile(iniPath);
    bool ok = true;
    for (size_t i = 0; i < std::size(kIntKeys); ++i) {
        if (i == kLastReindexAfter) {
            ok = WriteString(iniPath, kCommon, kLastReindexKey, FormatDateTime(o.LastReindex, decimalSeparator)) && ok;
        }
        const IntKey& k = kIntKeys[i];
        ok = WriteString(iniPath, k.section, k.key, std::to_string(o.*k.field)) && ok;
    }
    // The folder list is rewritten whole, so that no FolderN of a longer
    // earlier list survives.
    Flush(iniPath, kArea);
    ok = WriteString(iniPath, kArea, "AreaAll", std::to_string(o.AreaAll)) && ok;
    ok = WriteString(iniPath, kArea, "Count", std::to_string(o.AreaFolders.size())) && ok;
    for (size_t i = 0; i < o.AreaFolders.size(); ++i) {
        // Numbering starts at 1, as ReadOptions expects, so the first folder goes to Folder1.
        std::string key = "Folder" + std::to_string(i + 1);
        ok = WriteString(iniPath, kArea, key.c_str(), o.AreaFolders[i]) && ok;
    }
    // An empty hotkey is written as an empty key, which ReadOptions takes as no hotkey and not as
    // the default.
    ok = WriteString(iniPath, kSearchBox, "Hotkey", o.SearchBoxHotkey) && ok;
    ok = WriteString(iniPath, kSearchBox, "HotkeyClash", o.ReportedHotkeyClash) && ok;
    Flush(iniPath);
    return ok;
}

// Each value falls back to the current one separately, so one unreadable entry does not discard
// the other.
WindowPlacement ReadPlacement(const std::string& iniPath, WindowPlacement current) {
    auto read = [&](const char* key, int value) {
        return ParseInteger(ReadString(iniPath, kPlacement, key)).value_or(value);
    };
    return {read("X", current.x), read("Y", current.y)};
}

bool WritePlacement(const std::string& iniPath, WindowPlacement placement) {
    // The position may be the first thing ever saved, so the Unicode file has to be started here
    // too.
    StartUnicodeFile(iniPath);
    bool ok = WriteString(iniPath, kPlacement, "X", std::to_string(placement.x));
    ok &= WriteString(iniPath, kPlacement, "Y", std::to_string(placement.y));
    Flush(iniPath);
    return ok;
}

// Stricter than the test used on reading: the address must also name a host outside the names
// reserved for examples and for invalid addresses.
bool IsRealWebAddress(const std::string& address) {
    if (!IsWebAddress(address)) return false;
    const std::string lower = platform::LowerCase(address);
    // The check above guarantees that "://" is present, so find cannot fail; for https it is found
    // at 5 and the host starts at 8.
    const size_t start = lower.find("://") + 3;
    // If nothing ends the host, the count becomes very large and substr cuts it to the end of the
    // text. The view points into lower, which must therefore outlive it.
    std::string_view host = std::string_view(lower).substr(start, lower.find_first_of("/:?#", start) - start);
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    // Matches the name itself or anything below it: for "example", the host "shop.example"
    // matches, but "myexample" does not, because the character before the name must be a dot.
    auto is = [&](std::string_view name) {
        return host == name || (host.size() > name.size() && host.ends_with(name) &&
                                host[host.size() - name.size() - 1] == '.');
    };
    if (host.empty() || is("example") || is("invalid")) return false;
    return !is("example.com") && !is("example.net") && !is("example.org");
}

}  // namespace zq::app
