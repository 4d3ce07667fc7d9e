// The setup program as an administrator uses it, silently, over the program
// folder of a test drive that already holds an index: it installs and
// registers everything, an upgrade keeps the user's files, and the
// uninstaller ends the running program with its saves done, takes the
// program away and keeps or removes the index as told.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <string>

#include "shellext/common/guids.h"
#include "tests/app/program_fixture.h"
#include "ui/screenshot.h"

namespace zq::test {
namespace {

std::wstring ClsidText(const CLSID& clsid) {
    wchar_t text[40] = {};
    StringFromGUID2(clsid, text, 40);
    return text;
}

// A string value, nullopt when the key or the value is missing.
std::optional<std::string> Value(HKEY root, const std::string& key, const char* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return std::nullopt;
    char data[1024] = {};
    DWORD size = sizeof data - 1;
    LONG rc = RegQueryValueExA(opened, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(opened);
    if (rc != ERROR_SUCCESS) return std::nullopt;
    return std::string(data);
}

std::string ServerKey(const CLSID& clsid) {
    std::wstring text = ClsidText(clsid);
    return "Software\\Classes\\CLSID\\" + std::string(text.begin(), text.end()) + "\\InprocServer32";
}

const char kMenuHandlerKey[] = "Software\\Classes\\Directory\\Background\\shellex\\ContextMenuHandlers\\Zephyrquill";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zephyrquill";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kProgramFiles[] = {"Zephyrquill.exe", "WisketExplorerToolBand.dll", "WisketDeskBand.dll",
                                     "WisketContextMenu.dll", "graphics\\buttons\\pin_in.jpg", "Uninstall.exe"};
const char* const kUserFiles[] = {"db.dat", "options.ini", "attributes.dat"};

class InstallerTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // The user's own files, as a release before this one left them.
        WriteFile(File("attributes.dat"), "kept");
        setup = folder + "ZephyrquillSetup.exe";
        // Started from a path of the prefix: Wine gives a program started
        // from a host path a module name that it cannot open again.
        ASSERT_TRUE(CopyFileA(WinePath(ZQ_SETUP_UNIX).c_str(), setup.c_str(), FALSE));
        dir = folder.substr(0, folder.size() - 1);
    }
    void AddKeywords(TCore& core) override { core.AddAttribute(platform::ToUtf16(Path("Data\\Docs\\report.txt")), "Work"); }
    // The keywords of report.txt, as the running program tells them.
    std::vector<std::string> Keywords() {
        uint32_t start = 0;
        if (!SendRequest(CD_CMD_GetAttributesList, Path("Data\\Docs\\report.txt"), nullptr, kPatient, nullptr, &start)) {
            return {"<not sent>"};
        }
        return WaitForReply(start, kPatient, nullptr);
    }
    void TearDown() override {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
        if (HKEY run; RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &run) == ERROR_SUCCESS) {
            RegDeleteValueA(run, "Zephyrquill");
            RegCloseKey(run);
        }
    }
    std::optional<DWORD> Run(const std::string& program, const std::string& args) {
        Process tool(program, args);
        return tool.Started() ? tool.Wait() : std::nullopt;
    }
    std::optional<DWORD> Install() { return Run(setup, "/S /D=" + dir); }
    // "_?=": the uninstaller runs where it is, so that its end is the end of
    // the uninstall (it cannot remove itself then).
    std::optional<DWORD> Uninstall(const std::string& extra = "") {
        return Run(File("Uninstall.exe"), "/S " + extra + (extra.empty() ? "" : " ") + "_?=" + dir);
    }
    static std::string StartMenuEntry() {
        char programs[MAX_PATH] = {};
        SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs);
        return std::string(programs) + "\\Zephyrquill.lnk";
    }
    void ExpectInstalled() {
        for (const char* f : kProgramFiles) EXPECT_TRUE(Exists(File(f))) << f;
        EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, "Software\\Zephyrquill", "Path"), dir);
        for (const CLSID* clsid : {&shellext::kToolBandClsid, &shellext::kDeskBandClsid, &shellext::kContextMenuClsid}) {
            std::optional<std::string> server = Value(HKEY_LOCAL_MACHINE, ServerKey(*clsid), nullptr);
            ASSERT_TRUE(server);
            EXPECT_EQ(server->substr(0, dir.size() + 1), dir + "\\");
        }
        EXPECT_TRUE(Value(HKEY_LOCAL_MACHINE, kMenuHandlerKey, nullptr));
        EXPECT_EQ(Value(HKEY_CURRENT_USER, kRunKey, "Zephyrquill"), File("Zephyrquill.exe"));
        EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), "Zephyrquill");
        EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString"), "\"" + File("Uninstall.exe") + "\"");
        EXPECT_TRUE(Exists(StartMenuEntry()));
    }
    void ExpectUninstalled() {
        for (const char* f : kProgramFiles) {
            if (std::string(f) != "Uninstall.exe") EXPECT_FALSE(Exists(File(f))) << f;
        }
        EXPECT_FALSE(Value(HKEY_LOCAL_MACHINE, "Software\\Zephyrquill", "Path"));
        for (const CLSID* clsid : {&shellext::kToolBandClsid, &shellext::kDeskBandClsid, &shellext::kContextMenuClsid}) {
            EXPECT_FALSE(Value(HKEY_LOCAL_MACHINE, ServerKey(*clsid), nullptr));
        }
        EXPECT_FALSE(Value(HKEY_LOCAL_MACHINE, kMenuHandlerKey, nullptr));
        EXPECT_FALSE(Value(HKEY_CURRENT_USER, kRunKey, "Zephyrquill"));
        EXPECT_FALSE(Value(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"));
        EXPECT_FALSE(Exists(StartMenuEntry()));
    }

    std::string setup, dir;
};

TEST_F(InstallerTest, InstallUpgradeAndUninstallKeepTheUsersIndex) {
    std::string before[std::size(kUserFiles)];
    for (size_t i = 0; i < std::size(kUserFiles); ++i) before[i] = ReadFile(File(kUserFiles[i]));
    ASSERT_EQ(Install(), 0u);
    ExpectInstalled();
    for (size_t i = 0; i < std::size(kUserFiles); ++i) EXPECT_EQ(ReadFile(File(kUserFiles[i])), before[i]);

    // An upgrade over the running program: it is ended with its saves done,
    // and the new one finds the index and the keywords.
    HWND running = Start();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(Keywords(), std::vector<std::string>{"Work"});
    ASSERT_EQ(Install(), 0u);
    EXPECT_FALSE(program->Running());
    ExpectInstalled();

    // The installed program runs; the uninstaller ends it, saves done.
    WriteFile(File("options.ini"), "[Common]\r\nIndexed=1\r\nStartup=0\r\n");
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Keywords(), std::vector<std::string>{"Work"});
    ASSERT_EQ(Uninstall(), 0u);
    EXPECT_FALSE(program->Running());
    EXPECT_NE(ReadFile(File("options.ini")).find("[Placement]"), std::string::npos);
    ExpectUninstalled();
    for (const char* f : kUserFiles) EXPECT_TRUE(Exists(File(f))) << f;
}

TEST_F(InstallerTest, RemoveDataTakesTheIndexAndKeywordsToo) {
    ASSERT_EQ(Install(), 0u);
    ASSERT_EQ(Uninstall("/REMOVEDATA"), 0u);
    ExpectUninstalled();
    for (const char* f : kUserFiles) EXPECT_FALSE(Exists(File(f))) << f;
}

// The setup program's first page, for a person to look at; Cancel ends it
// without installing anything.
TEST_F(InstallerTest, ItsPageAndCancel) {
    Process shown(setup, "");
    ASSERT_TRUE(shown.Started());
    HWND page = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (page = WindowOf(shown.Id(), "#32770")) && IsWindowVisible(page); }));
    PumpUntil([] { return false; }, 500);
    const std::string shots = WinePath(ZQ_SCREENSHOT_DIR_UNIX);
    CreateDirectoryA(shots.c_str(), nullptr);
    EXPECT_TRUE(ui::SaveWindowImage(page, shots + "\\installer_page.png"));
    PostMessageA(page, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(shown.Wait().has_value());
    EXPECT_FALSE(Value(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"));
}

}  // namespace
}  // namespace zq::test
