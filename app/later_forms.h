// Windows of the main program that later work builds: the file details
// popup and the query samples window.
// They keep their place in the creation order and the calls made into them
// now; each does nothing yet.
#pragma once

namespace zq::app {

// The file details popup beside the results window.
class TViewer {
public:
    void Create() {}
    // No popup window yet.
    bool Exists() const { return false; }
    void Hide() {}
    // The pin-in button shows exactly when `pinned`, the pin-out one otherwise.
    void ShowPinButtons(bool /*pinned*/) {}
};

// Query samples window: created by the main program, shown only by the bands.
class TSamples {
public:
    void Create() {}
};

}  // namespace zq::app
