// The favourite keywords: "WisketContextMenu.ini", section "FavoriteTags",
// "Count" and "Tag0".."TagN-1", written in UTF-8 after its mark (the layout
// is beside the writer). A file without the mark, as older versions wrote it
// in the ANSI code page, is read so and saved once in the new form. Keys
// above Count may remain from a longer list and are not read.
#pragma once

#include "shellext/common/settings_place.h"

#include <string>
#include <vector>

namespace zq::shellext {

// The favourites a missing file is created with.
const std::vector<std::string>& DefaultFavourites();

class FavouritesFile {
public:
    explicit FavouritesFile(SettingsPlace place = SettingsPlace(L"WisketContextMenu.ini"));

    bool Exists() const { return place_.Exists(); }
    // Count entries (a missing or non-numeric Count is 0; a missing entry is
    // empty).
    std::vector<std::string> Read() const;
    // Writes Count and one Tag per entry, then flushes the file.
    bool Write(const std::vector<std::string>& favourites) const;
    // Creates the file with the defaults when there is none.
    void CreateWhenMissing() const;

    const SettingsPlace& Place() const { return place_; }

private:
    SettingsPlace place_;
};

}  // namespace zq::shellext
