// A results window over a small drive of real files: T:\ indexed into the
// running program's engine, with a keyword on one file, duplicated files of
// equal size, files of different sizes and a deep folder.
#pragma once

#include <string>
#include <vector>

#include "tests/app/app_fixture.h"

namespace zq::test {

class ResultsTest : public AppTest {
protected:
    ResultsTest();
    // StartInTray, then T:\ is added to its index.
    app::Program& StartWithDrive();
    // Names of the listed results, in list order.
    std::vector<std::string> ListedNames() const;

    TestDrive drive{DriveKind::Fixed};
};

}  // namespace zq::test
