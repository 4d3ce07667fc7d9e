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
        // A box of its own, framed like the taskbar's search box of today's
        // Windows: 32 pixels high inside a 48-pixel taskbar there. Standing
        // alone above the taskbar, ours keeps a 4-pixel margin round a field
        // of that size, so 40 pixels designed. The height is not taken from
        // the taskbar: it may hide itself, stand at another edge or be of
        // any height, and a fixed design scaled by the box's dpi looks the
        // same on every display. The program's logo has the left end (the
        // box adds it), the query box with its history the middle, the
        // samples and filter buttons the right end; all centred in height.
        box.formWidth = 390;
        box.formHeight = 40;
        box.queryBox = {36, 8, 290, 24};
        box.logo = {0, 0, 0, 0};  // the band's logo over its initial text: the frame shows ours
        box.samplesButton = {330, 9, 12, 22};
        box.filtersButton = {343, 9, 39, 22};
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
