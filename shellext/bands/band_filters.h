// The filters of the band's filter menu, each with its masks and the picture
// the menu and the filter button show for it.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "shellext/bands/band_resource_ids.h"

namespace zq::shellext {

struct BandFilter {
    const char* caption;
    int picture;        // resource id of its picture
    const char* masks;  // nullptr: asked for (custom filter)
};

// In menu order.
inline constexpr BandFilter kBandFilters[] = {
    {"Custom Filter...", ZQ_IDR_BAND_FILTER_CUSTOM, nullptr},
    {"Images", ZQ_IDR_BAND_FILTER_IMAGES,
     "*.bmp|*.dib|*.cur|*.ani|*.ico|*.gif|*.iff|*.lbm|*.j2k|*.jpc|*.jp2|*.jpf|*.jpg|*.jpeg|*.jpe|*.jif|*.jiff|"
     "*.jfif|*.wmf|*.apm|*.emf|*.pcx|*.pbm|*.pgm|*.ppm|*.pnm|*.png|*.psd|*.ras|*.sun|*.rle|*.rgb|*.sgi|*.tga|"
     "*.tiff|*.tif|*.cdr"},
    {"Video", ZQ_IDR_BAND_FILTER_VIDEO,
     "*.asf|*.asx|*.mov|*.avi|*.dat|*.divx|*.m2v|*.m2p|*.mkv|*.mpeg|*.mpg|*.vob|*.wmv"},
    {"Music", ZQ_IDR_BAND_FILTER_MUSIC,
     "*.m3u|*.b4s|*.pls|*.mp3|*.mp2|*.mp1|*.wav|*.aiff|*.aif|*.au|*.snd|*.voc|*.cda|*.mid|*.miz|*.mod|*.mdz|"
     "*.stm|*.stz|*.s3m|*.ogg|*.wma"},
    {"Office Documents", ZQ_IDR_BAND_FILTER_OFFICE,
     "*.doc|*.dot|*.htm|*.html|*.shtml|*.xml|*.mht|*.mhtml|*.rtf|*.txt|*.wri|*.mcw|*.wpd|*.wk1|*.wk2|*.wk3|"
     "*.wps|*.wpt|*.olk|*.scd|*.xls|*.xlw|*.asc|*.ans|*.pdf|*.xlt|*.xla|*.xlm|*.prn|*.csv|*.mdb|*.mde|*.iqy|"
     "*.dqy|*.oqy|*.rqy|*.wks|*.dbf|*.xlw|*.xlc|*.slk|*.dif|*.xlk|*.adp|*.ade|*.hta|*.ppt|*.pps|*.pot|*.pre|"
     "*.pst"},
    {"All", ZQ_IDR_BAND_FILTER_ALL, "*.*"},
};

// The filter a band starts with, whose picture the filter button shows first.
inline constexpr size_t kAllFilesFilter = std::size(kBandFilters) - 1;
static_assert(std::string_view(kBandFilters[kAllFilesFilter].masks) == "*.*");

}  // namespace zq::shellext
