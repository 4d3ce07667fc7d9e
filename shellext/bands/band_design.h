// What differs between the tool band (Explorer) and the desk band (taskbar):
// one band design, two sets of data.
#pragma once

#include "shellext/bands/history.h"
#include "shellext/common/samples_form.h"
#include "ui/form.h"

namespace zq::shellext {

// The strip's height as designed.
inline constexpr int kBandHeight = 22;

struct BandDesign {
    const char* formClass;        // window class of the band form
    ui::Bounds queryBox;
    ui::Bounds logo;
    ui::Bounds samplesButton;
    ui::Bounds filtersButton;
    int formWidth;
    int formHeight = kBandHeight;
    const wchar_t* historyName;
    bool ignoresEmptyQuery;       // the tool band sends nothing for an empty box
    bool sendsFolder;             // the tool band searches below its Explorer window's folder
    bool autoComplete;
    bool tracesEditing;           // the desk band traces "EditClick" and "BeginEdit"
    bool hasReceiver;             // the desk band answers the tray icon (TForm2)
    SamplesDesign samples;
};

const BandDesign& ToolBandDesign();
const BandDesign& DeskBandDesign();
// The main program's own box where the shell hosts no desk bands: the desk
// band's box, history and all, in a window of its own.
const BandDesign& SearchBoxDesign();
// "Search here" of a folder's context menu: the tool band's box, searching
// below that folder, in a window of its own.
const BandDesign& SearchHereDesign();

}  // namespace zq::shellext
