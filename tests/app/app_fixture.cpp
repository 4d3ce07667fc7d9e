/*
 * Runs the main program inside the test process and reads back what it leaves in files and in the
 * registry. MakeProgram fills an app::Environment with the test folder, scratch registry keys and
 * callbacks that record into the fixture's members; StartProgram and StartInTray build on it. The
 * INI helpers take the raw bytes of a file in either encoding, and the registry helpers work below
 * HKCU. SavedKeywords goes through a separate process instead, so it sees only what has reached
 * the disk.
 */
#include "tests/app/app_fixture.h"

#include <windows.h>

#include <sstream>

#include "engine/core.h"
#include "platform/platform.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"
#include "tests/support/process_run_win32.h"
#include "tests/support/test_util.h"

namespace zq::test {

std::string ScreenshotPath(const std::string& unixDir, const std::string& name) {
    std::string dir = "\\\\?\\unix" + unixDir;
    for (char& c : dir) {
        if (c == '/') c = '\\';
    }
    // Makes the last level only, so the parent has to exist. The result is ignored because the
    // folder is usually there already.
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + "\\" + name + ".png";
}

std::string IniText(const std::string& bytes) {
    if (bytes.rfind("\xFF\xFE", 0) != 0) return bytes;
    std::u16string wide;
    // Starts behind the two-byte mark and joins each pair low byte first: 41 00 gives 0x0041, "A".
    // An odd byte at the end is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return platform::FromUtf16(wide);
}

std::vector<std::string> IniKeysInOrder(const std::string& text) {
    std::vector<std::string> keys;
    std::istringstream in(IniText(text));
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 1 && line.front() == '[') {
            // For "[Common]" the bracket is found at 7, so six characters from position 1 are
            // taken. Without a closing bracket the rest of the line is the name.
            section = line.substr(1, line.find(']') - 1);
        } else if (auto eq = line.find('='); eq != std::string::npos) {
            keys.push_back(section + "/" + line.substr(0, eq));
        }
    }
    return keys;
}

std::string IniValue(const std::string& text, const std::string& key) {
    std::istringstream in(IniText(text));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The match is anchored at the line start and includes "=", so "X" finds neither "MaxX=1"
        // nor "X2=1". Section headers are not considered.
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "<missing>";
}

ScratchKey::ScratchKey(const std::string& name)
    : path_("Software\\" + name + "\\" + std::to_string(GetCurrentProcessId())) {
    // Process ids are reused, so a run that was killed may have left values under the same path.
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    CreateKeyPath(path_);
}

ScratchKey::~ScratchKey() { RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str()); }

void CreateKeyPath(const std::string& path) {
    win32::CreateRegistryKey(HKEY_CURRENT_USER, platform::Widen(path).c_str(), KEY_ALL_ACCESS);
}

void SetText(const std::string& path, const char* name, const std::string& value) {
    // The size of a REG_SZ value counts the terminating null.
    RegSetKeyValueA(HKEY_CURRENT_USER, path.c_str(), name, REG_SZ, value.c_str(),
                    static_cast<DWORD>(value.size() + 1));
}

void SetDword(const std::string& path, const char* name, DWORD value) {
    RegSetKeyValueA(HKEY_CURRENT_USER, path.c_str(), name, REG_DWORD, &value, sizeof value);
}

std::optional<std::string> GetText(const std::string& path, const char* name) {
    // A value that does not fit into the buffer makes the call fail and reads as nullopt, as does
    // one that is not REG_SZ.
    char buf[1024];
    DWORD size = sizeof buf;
    if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::string(buf);
}

std::optional<DWORD> GetDword(const std::string& path, const char* name) {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

AppTest::AppTest() { folder = programDrive.MakeFolder("Zephyrquill"); }

AppTest::~AppTest() {
    // The program goes first, so message boxes raised while it is destroyed still count in the two
    // checks below.
    program.reset();
    EXPECT_EQ(dialogs.Unexpected(), 0) << "a message box that no test answered";
    EXPECT_EQ(dialogs.Unanswered(), 0u) << "an answer that no message box asked for";
}

app::Program& AppTest::MakeProgram(std::vector<std::string> args) {
    // Without this the old program would live until the assignment below, and two would share one
    // folder. References returned by an earlier call are invalid from here on.
    program.reset();
    app::Environment env;
    env.programFolder = folder;
    const std::string data = dataFolder.empty() ? folder : dataFolder;
    env.places = {data, data, data};
    env.exePath = folder + "Zephyrquill.exe";
    env.args = std::move(args);
    env.runKey = {HKEY_CURRENT_USER, keys.Sub("Run")};
    CreateKeyPath(keys.Sub("Run"));
    // By default no CD-ROM key and two desktop keys of our own.
    env.firstRunKeys.cdrom = {HKEY_CURRENT_USER, keys.Sub("CDROM")};
    env.firstRunKeys.desktops = {{HKEY_CURRENT_USER, keys.Sub("Desktop")}, {HKEY_CURRENT_USER, keys.Sub("Default")}};
    env.showModal = [this](ui::Form& form) {
        // Recorded before the driver runs, so a form shown from within another one comes after it
        // in the list.
        modalShown.push_back(form.Options().className);
        return driveModal ? driveModal(form) : ui::ModalResult::Ok;
    };
    // Both ends are only counted; the process goes on, and the test can look at the program
    // afterwards.
    env.endApplication = [this] { ++ended; };
    env.terminateNow = [this] { ++terminated; };
    env.isWin9x = [this] { return win9x; };
    env.decimalSeparator = 0;
    program = std::make_unique<app::Program>(std::move(env));
    return *program;
}

app::Program& AppTest::StartProgram(std::vector<std::string> args) {
    app::Program& p = MakeProgram(std::move(args));
    p.Start(false);
    return p;
}

app::Program& AppTest::StartInTray(std::vector<std::string> args) {
    WritePrivateProfileStringA("Common", "Indexed", "1", File("options.ini").c_str());
    // An existing db.dat is kept, so a second start in one test loads what the first one saved.
    if (!Exists(File("db.dat"))) WriteSmallIndex();
    return StartProgram(std::move(args));
}

void AppTest::WriteOptionsText(const std::string& text) { WriteFile(File("options.ini"), text); }
std::string AppTest::OptionsText() const { return ReadFile(File("options.ini")); }

void AppTest::WriteSmallIndex() {
    RecordingHost host;
    TCore core(File("db.dat"), host);
    NodeId drive = core.Tree.NewNode("Q:", {0, 0, 0, -1, kKindFixedDrive});
    // Each link is set in both directions: Parent leads up, AppendChild leads down.
    core.Tree.Node(drive).Parent = TCore::Root;
    NodeId file = core.Tree.NewNode("a.txt", {0, 0, 0, 3, kKindFile});
    core.Tree.Node(file).Parent = drive;
    core.Tree.AppendChild(drive, file);
    core.Tree.AppendChild(TCore::Root, drive);
    // A failed ASSERT leaves only this function; the caller carries on.
    ASSERT_TRUE(core.SaveDB());
}

std::optional<std::vector<std::string>> AppTest::SavedKeywords(const std::string& path) const {
    // Started from a drive path: Wine cannot start a program by its \\?\unix\ name.
    const std::string exe = File("zq.exe");
    // The copy is made on the first call and reused by later ones.
    if (!Exists(exe) && !CopyFileA(HostProgramPath(ZQ_EXE_HOST_PATH).c_str(), exe.c_str(), FALSE)) return std::nullopt;
    ProcessRun run = RunProgram(exe, "keywords --db \"" + File("db.dat") + "\" list \"" + path + "\"");
    if (run.exitCode != 0) return std::nullopt;
    std::vector<std::string> words;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) words.push_back(line);
    }
    // An empty list means that zq.exe succeeded and printed no keyword, unlike the nullopt returns
    // above.
    return words;
}

}  // namespace zq::test
