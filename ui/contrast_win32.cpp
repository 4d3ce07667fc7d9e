#include "ui/contrast.h"

namespace zq::ui {
namespace {

// Painting happens on the user-interface thread only.
std::optional<bool> gForced;
std::optional<bool> gSystem;  // read on first use and on each change notice

bool ReadSystem() {
    HIGHCONTRASTW hc{sizeof hc, 0, nullptr};
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace

bool HighContrast() {
    if (gForced) return *gForced;
    if (!gSystem) gSystem = ReadSystem();
    return *gSystem;
}

void RefreshHighContrast() { gSystem = ReadSystem(); }

void ForceHighContrast(std::optional<bool> on) { gForced = on; }

COLORREF Themed(COLORREF designed, int systemIndex) {
    return HighContrast() ? GetSysColor(systemIndex) : designed;
}

}  // namespace zq::ui
