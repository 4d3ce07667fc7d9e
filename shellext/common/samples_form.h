// The "Query Samples" window: the query forms with what each finds. Every
// click on a band's samples button opens one more, on a thread of its own;
// each closes on its own (Close, Escape, the close box).
#pragma once

#include <windows.h>

#include <string>

namespace zq::shellext {

struct SamplesDesign {
    int clientWidth;
    int clientHeight;
    std::string maskMeaning;  // what "*mask?" gives, in the band's words
    int bannerResource;       // the banner picture (RCDATA)
};

// Opens a new samples window without an owner, on top of other windows and
// centred on the monitor of `host` (the band's window, whose dpi it takes);
// returns at once.
void ShowQuerySamples(const SamplesDesign& design, HWND host = nullptr);

}  // namespace zq::shellext
