// The main program in-process: a Program whose folder is a test drive
// folder, whose registry keys are scratch keys, whose modal shows are
// recorded (and optionally driven) and whose ends are counted. Message boxes
// and the shell are scripted (ui/test_doubles.h).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "tests/support/test_drive.h"
#include "ui/test_doubles.h"

namespace zq::test {

// An INI file's bytes as UTF-8 text: a file that starts with the UTF-16LE
// mark is converted, an 8-bit one is returned as it is.
std::string IniText(const std::string& bytes);
// "Section/Key" of every key of an INI text (either form), in file order.
std::vector<std::string> IniKeysInOrder(const std::string& text);
// The value of the first `key` in an INI text (either form), or "<missing>".
std::string IniValue(const std::string& text, const std::string& key);

// A registry key of our own below HKCU, removed with everything in it.
class ScratchKey {
public:
    explicit ScratchKey(const std::string& name);
    ~ScratchKey();
    const std::string& Path() const { return path_; }
    app::RegKeyRef Ref() const { return {HKEY_CURRENT_USER, path_}; }
    std::string Sub(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

// Registry helpers over HKCU paths; a missing value reads as nullopt.
void CreateKeyPath(const std::string& path);
void SetText(const std::string& path, const char* name, const std::string& value);
void SetDword(const std::string& path, const char* name, DWORD value);
std::optional<std::string> GetText(const std::string& path, const char* name);
std::optional<DWORD> GetDword(const std::string& path, const char* name);

// `name`.png in the screenshot folder `unixDir` of the build (a host path
// reached through Wine's \\?\unix), the folder made when missing.
std::string ScreenshotPath(const std::string& unixDir, const std::string& name);

class AppTest : public ::testing::Test {
protected:
    AppTest();
    ~AppTest() override;

    // A new Program over the same folder (a new start of the program).
    app::Program& MakeProgram(std::vector<std::string> args = {});
    // MakeProgram, then Start without a tray icon.
    app::Program& StartProgram(std::vector<std::string> args = {});
    // The same as a program that has an index: it starts with its window
    // hidden. (Under Wine without a window manager every hide of a shown
    // window waits two seconds, so tests that need no window use this.)
    app::Program& StartInTray(std::vector<std::string> args = {});

    std::string File(const std::string& name) const { return folder + name; }
    void WriteOptionsText(const std::string& text);
    std::string OptionsText() const;
    // A db.dat holding one fixed drive "Q:" with one file, and its copy.
    void WriteSmallIndex();
    // The keywords of `path` in the saved db.dat, as zq.exe reads them in a
    // process of its own; nullopt when it cannot read that index.
    std::optional<std::vector<std::string>> SavedKeywords(const std::string& path) const;

    TestDrive programDrive{DriveKind::SecondFixed};  // P:, the program folder
    std::string folder;
    // The user's data folder (all three places); empty: the program folder.
    std::string dataFolder;
    ScratchKey keys{"ZephyrquillTests"};
    ui::ScriptedDialogs dialogs;
    ui::RecordingShell shell;

    // What the environment saw.
    std::vector<std::string> modalShown;  // class names, in order
    int ended = 0;
    int terminated = 0;
    // Runs for a modal show instead of a modal loop (nullptr: just record).
    std::function<ui::ModalResult(ui::Form&)> driveModal;
    bool win9x = false;

    std::unique_ptr<app::Program> program;
};

}  // namespace zq::test
