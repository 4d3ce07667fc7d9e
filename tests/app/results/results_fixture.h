// A results window over a small drive of real files: T:\ indexed into the
// running program's engine, with a keyword on one file, duplicated files of
// equal size, files of different sizes and a deep folder.
#pragma once

#include <string>
#include <vector>

#include "tests/app/app_fixture.h"

namespace zq::test {

// An extension with a key of its own under HKEY_CLASSES_ROOT for the test's
// life, as an installed program would give it (a fresh Wine prefix knows
// hardly any).
class RegisteredExtension {
public:
    explicit RegisteredExtension(std::string extension);
    ~RegisteredExtension();
    RegisteredExtension(const RegisteredExtension&) = delete;
    RegisteredExtension& operator=(const RegisteredExtension&) = delete;

private:
    std::string key_;
    bool made_ = false;
};

// `vk` pressed on `window` while Ctrl is held (as the thread's key state says).
void PressWithCtrl(HWND window, UINT vk);
// `vk` pressed on the window with the focus and carried through the
// program's own message loop (the forms' key preview and dialog keys
// first), with Ctrl and Shift held as the thread's key state says when
// `ctrl` and `shift`.
void PressThroughLoop(UINT vk, bool ctrl = false, bool shift = false);

// The pin and taskbar pictures (at every scale they are drawn at) from the
// built program folder (`fromUnix`, a host path) into `programFolder`.
void CopyButtonPictures(const std::string& fromUnix, const std::string& programFolder);

class ResultsTest : public AppTest {
protected:
    ResultsTest();
    // StartInTray, then T:\ is added to its index.
    app::Program& StartWithDrive();
    // StartWithDrive, the results window shown (and so active) and `query` run.
    app::TKelm& ShowResults(const std::string& query);
    // Names of the listed results, in list order.
    std::vector<std::string> ListedNames() const;

    TestDrive drive{DriveKind::Fixed};
};

}  // namespace zq::test
