#include "shellext/bands/band_design.h"

#include "shellext/bands/band_resource_ids.h"

namespace zq::shellext {

const BandDesign& ToolBandDesign() {
    static const BandDesign design{
        .formClass = "TEasyIEToolBandForm1",
        .queryBox = {0, 0, 240, 21},
        .logo = {5, 2, 19, 16},
        .samplesButton = {239, 0, 14, 22},
        .filtersButton = {253, 0, 39, 22},
        .formWidth = 292,
        .historyName = L"WisketExplorerToolBar.history",
        .ignoresEmptyQuery = true,
        .sendsFolder = true,
        .autoComplete = false,
        .tracesEditing = false,
        .hasReceiver = false,
        .samples = {574, 427, "All files that match wildcard mask", ZQ_IDR_BAND_SAMPLES_BANNER},
    };
    return design;
}

const BandDesign& DeskBandDesign() {
    static const BandDesign design{
        .formClass = "TEasyDeskBandForm2",
        .queryBox = {0, 0, 243, 22},
        .logo = {5, 4, 19, 16},
        .samplesButton = {242, 0, 12, 22},
        .filtersButton = {255, 0, 39, 22},
        .formWidth = 294,
        .historyName = L"WisketDesktopBand.history",
        .ignoresEmptyQuery = false,
        .sendsFolder = false,
        .autoComplete = true,
        .tracesEditing = true,
        .hasReceiver = true,
        .samples = {570, 423, "All files that match given wildcard mask", ZQ_IDR_BAND_SAMPLES_BANNER},
    };
    return design;
}

const BandDesign& SearchBoxDesign() {
    static const BandDesign design = [] {
        BandDesign box = DeskBandDesign();
        box.formClass = "TZqSearchBox";
        box.hasReceiver = false;  // the program itself is no desk band to show or hide
        return box;
    }();
    return design;
}

const BandDesign& SearchHereDesign() {
    static const BandDesign design = [] {
        BandDesign box = ToolBandDesign();
        box.formClass = "TZqSearchHere";
        return box;
    }();
    return design;
}

}  // namespace zq::shellext
