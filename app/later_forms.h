// Windows of the main program that later work builds: the query samples
// window. It keeps its place in the creation order and the calls made into
// it now; it does nothing yet.
#pragma once

namespace zq::app {

// Query samples window: created by the main program, shown only by the bands.
class TSamples {
public:
    void Create() {}
};

}  // namespace zq::app
