#include "shellext/contextmenu/favourites.h"

#include "platform/win32/wide.h"
#include "shellext/common/ansi_text.h"

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <utility>

namespace zq::shellext {

namespace {

constexpr std::wstring_view kSection = L"FavoriteTags";
// A Count no dialog could have written (a damaged file) is cut here, so
// that reading it never keeps the shell's menu waiting.
constexpr int kMostFavourites = 10000;

std::wstring TagKey(size_t index) { return L"Tag" + std::to_wstring(index); }

std::wstring_view Trimmed(std::wstring_view text) {
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t')) text.remove_suffix(1);
    return text;
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The file as sections of keys, in their order, as the system's profile
// functions read it: names without case, spaces around keys and values
// dropped, a value's enclosing quotes too, ";" lines are comments, and the
// first of two equal keys counts.
struct Section {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> keys;
};

std::vector<Section> ParseIni(const std::wstring& text) {
    std::vector<Section> sections;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring_view line = Trimmed(std::wstring_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == L';') continue;
        if (line.front() == L'[') {
            const size_t close = line.find(L']');
            sections.push_back({std::wstring(Trimmed(line.substr(1, close == line.npos ? line.npos : close - 1))), {}});
            continue;
        }
        if (sections.empty()) continue;  // keys before any section belong to none
        const size_t equals = line.find(L'=');
        std::wstring_view key = Trimmed(line.substr(0, equals));
        std::wstring_view value = equals == line.npos ? std::wstring_view() : Trimmed(line.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        sections.back().keys.emplace_back(key, value);
    }
    return sections;
}

Section* Find(std::vector<Section>& sections, std::wstring_view name) {
    for (Section& s : sections) {
        if (SameName(s.name, name)) return &s;
    }
    return nullptr;
}

const std::wstring* Value(const Section& section, std::wstring_view key) {
    for (const auto& [k, v] : section.keys) {
        if (SameName(k, key)) return &v;
    }
    return nullptr;
}

void SetValue(Section& section, const std::wstring& key, const std::wstring& value) {
    for (auto& [k, v] : section.keys) {
        if (SameName(k, key)) {
            v = value;
            return;
        }
    }
    section.keys.emplace_back(key, value);
}

// The digits a Count starts with; anything else is 0.
int LeadingNumber(const std::wstring& text) {
    const std::string narrow = platform::Narrow(text);
    int value = 0;
    std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return value;
}

std::vector<Section> ReadIni(const std::wstring& path) {
    bool found = false;
    const std::string bytes = ReadSettingsFile(path, found);
    return found ? ParseIni(SettingsText(bytes)) : std::vector<Section>{};
}

// Written as EF BB BF (the UTF-8 mark), then each section as "[name]" and
// its "key=value" lines in UTF-8, every line ended by CR LF.
std::string FormatIni(const std::vector<Section>& sections) {
    std::string bytes(kUtf8Mark);
    for (const Section& s : sections) {
        bytes += "[" + platform::Narrow(s.name) + "]\r\n";
        for (const auto& [k, v] : s.keys) bytes += platform::Narrow(k) + "=" + platform::Narrow(v) + "\r\n";
    }
    return bytes;
}

}  // namespace

const std::vector<std::string>& DefaultFavourites() {
    static const std::vector<std::string> defaults{"Nature", "My Photos", "Work", "Important!", "My Project"};
    return defaults;
}

FavouritesFile::FavouritesFile(SettingsPlace place) : place_(std::move(place)) {}

std::vector<std::string> FavouritesFile::Read() const {
    const std::wstring path = place_.ReadPath();
    bool found = false;
    const std::string bytes = ReadSettingsFile(path, found);
    if (!found) return {};
    bool current = false;
    std::vector<Section> sections = ParseIni(SettingsText(bytes, &current));
    std::vector<std::string> favourites;
    if (const Section* section = Find(sections, kSection)) {
        const std::wstring* countText = Value(*section, L"Count");
        const int count = std::min(countText ? LeadingNumber(*countText) : 0, kMostFavourites);
        for (int i = 0; i < count; ++i) {
            const std::wstring* value = Value(*section, TagKey(static_cast<size_t>(i)));
            favourites.push_back(value ? platform::Narrow(*value) : std::string());
        }
    }
    // An older version's file is converted once, keeping all it holds.
    if (!current) place_.Write([&](const std::wstring& to) { return ReplaceSettingsFile(to, FormatIni(sections)); });
    return favourites;
}

bool FavouritesFile::Write(const std::vector<std::string>& favourites) const {
    return place_.Write([&](const std::wstring& path) {
        // Other sections and keys stay as they were.
        std::vector<Section> sections = ReadIni(path);
        Section* section = Find(sections, kSection);
        if (!section) {
            sections.push_back({std::wstring(kSection), {}});
            section = &sections.back();
        }
        SetValue(*section, L"Count", std::to_wstring(favourites.size()));
        for (size_t i = 0; i < favourites.size(); ++i) SetValue(*section, TagKey(i), platform::Widen(favourites[i]));
        return ReplaceSettingsFile(path, FormatIni(sections));
    });
}

void FavouritesFile::CreateWhenMissing() const {
    if (!Exists()) Write(DefaultFavourites());
}

}  // namespace zq::shellext
