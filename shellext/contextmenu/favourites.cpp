#include "shellext/contextmenu/favourites.h"

#include "shellext/common/ansi_text.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace zq::shellext {

namespace {

constexpr wchar_t kSection[] = L"FavoriteTags";
// A Count no dialog could have written (a damaged file) is cut here, so
// that reading it never keeps the shell's menu waiting.
constexpr int kMostFavourites = 10000;

std::wstring TagKey(size_t index) { return L"Tag" + std::to_wstring(index); }

bool WriteValue(const std::wstring& path, const std::wstring& key, const std::wstring& value) {
    return WritePrivateProfileStringW(kSection, key.c_str(), value.c_str(), path.c_str()) != FALSE;
}

}  // namespace

const std::vector<std::string>& DefaultFavourites() {
    static const std::vector<std::string> defaults{"Nature", "My Photos", "Work", "Important!", "My Project"};
    return defaults;
}

FavouritesFile::FavouritesFile(SettingsPlace place) : place_(std::move(place)) {}

std::vector<std::string> FavouritesFile::Read() const {
    const std::wstring path = place_.ReadPath();
    const int count = std::min(static_cast<int>(GetPrivateProfileIntW(kSection, L"Count", 0, path.c_str())),
                               kMostFavourites);
    std::vector<std::string> favourites;
    for (int i = 0; i < count; ++i) {
        wchar_t value[4096] = {};
        DWORD n = GetPrivateProfileStringW(kSection, TagKey(static_cast<size_t>(i)).c_str(), L"", value,
                                           static_cast<DWORD>(std::size(value)), path.c_str());
        favourites.push_back(ToAnsi(std::wstring_view(value, n)));
    }
    return favourites;
}

bool FavouritesFile::Write(const std::vector<std::string>& favourites) const {
    return place_.Write([&](const std::wstring& path) {
        if (!WriteValue(path, L"Count", std::to_wstring(favourites.size()))) return false;
        for (size_t i = 0; i < favourites.size(); ++i) {
            if (!WriteValue(path, TagKey(i), FromAnsi(favourites[i]))) return false;
        }
        // Flushes the system's cached copy of the file to disk.
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str());
        return true;
    });
}

void FavouritesFile::CreateWhenMissing() const {
    if (!Exists()) Write(DefaultFavourites());
}

}  // namespace zq::shellext
