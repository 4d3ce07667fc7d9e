// The setup program as an administrator uses it, silently, over the program
// folder of a test drive that already holds an index: it installs and
// registers everything, an upgrade keeps the user's files, and the
// uninstaller ends the running program with its saves done, takes the
// program away and keeps or removes the index as told.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <aclapi.h>

#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/wide.h"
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
    const win32::UniqueRegistryKey opened =
        win32::OpenRegistryKey(root, platform::Widen(key).c_str(), KEY_QUERY_VALUE);
    if (!opened) return std::nullopt;
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    const std::wstring wideName = name ? platform::Widen(name) : std::wstring();
    LONG rc = RegQueryValueExW(opened.Get(), name ? wideName.c_str() : nullptr, nullptr, nullptr,
                               reinterpret_cast<BYTE*>(data), &size);
    if (rc != ERROR_SUCCESS) return std::nullopt;
    return platform::Narrow(data);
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
// What an older version kept beside the program for every user.
const char* const kOldDataFiles[] = {"db.dat", "options.ini", "attributes.dat"};

// Every file below `folder` (relative name to bytes).
std::map<std::string, std::string> FilesBelow(const std::string& folder, const std::string& prefix = "") {
    std::map<std::string, std::string> files;
    WIN32_FIND_DATAA fd{};
    HANDLE find = FindFirstFileA((folder + prefix + "*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        const std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            files.merge(FilesBelow(folder, prefix + name + "\\"));
        } else {
            files[prefix + name] = ReadFile(folder + prefix + name);
        }
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    return files;
}

PSID UsersGroup() {
    static PSID users = [] {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        PSID sid = nullptr;
        AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &sid);
        return sid;
    }();
    return users;
}

// Whether the folder's own rights let the Users group change it.
bool UsersMayChange(const std::string& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &sd) != ERROR_SUCCESS) {
        return false;
    }
    bool grant = false;
    for (DWORD i = 0; dacl && i < dacl->AceCount && !grant; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const DWORD writes = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | GENERIC_WRITE | GENERIC_ALL;
        grant = EqualSid(&ace->SidStart, UsersGroup()) && (ace->Mask & writes) != 0;
    }
    LocalFree(sd);
    return grant;
}

// What the older setup did: every user may modify the folder and below.
void GrantUsersModify(const std::string& path) {
    EXPLICIT_ACCESS_A access{};
    access.grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.ptstrName = static_cast<LPSTR>(UsersGroup());
    PACL old = nullptr, updated = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old, nullptr,
                          &sd);
    if (SetEntriesInAclA(1, &access, old, &updated) == ERROR_SUCCESS) {
        SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, updated, nullptr);
        LocalFree(updated);
    }
    LocalFree(sd);
}

class InstallerTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // The older layout: the index and the options beside the program,
        // the keywords with them; this user's data folder not made yet.
        for (const char* f : {"db.dat", "options.ini"}) ASSERT_TRUE(MoveFileA(Data(f).c_str(), File(f).c_str())) << f;
        WriteFile(File("attributes.dat"), "kept");
        // Left there by anyone, since every user could write the folder.
        WriteFile(File("version.dll"), "planted");
        WriteFile(File("icacls.exe"), "planted");
        WriteFile(File("in.txt"), "1\r\nPlanted|T:\\Data\\Docs\\report.txt\r\n");
        RemoveDirectoryA(data.c_str());
        // Run from a folder of its own: in the program folder it would be a
        // program the setup does not know.
        setup = drive.MakeFolder("setup") + "ZephyrquillSetup.exe";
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
        if (const win32::UniqueRegistryKey run =
                win32::OpenRegistryKey(HKEY_CURRENT_USER, platform::Widen(kRunKey).c_str(), KEY_SET_VALUE)) {
            RegDeleteValueW(run.Get(), L"Zephyrquill");
        }
    }
    std::optional<DWORD> Run(const std::string& tool, const std::string& args) {
        Process process(tool, args);
        return process.Started() ? process.Wait() : std::nullopt;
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
    // The real user's data folder of this prefix (the one the uninstaller
    // knows), not the one the tests move the data to.
    static std::string UsersOwnDataFolder() {
        char local[MAX_PATH] = {};
        SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local);
        return std::string(local) + "\\Zephyrquill\\";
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
        EXPECT_EQ(Value(HKEY_CURRENT_USER, kRunKey, "Zephyrquill"), "\"" + File("Zephyrquill.exe") + "\"");
        EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), "Zephyrquill");
        EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString"), "\"" + File("Uninstall.exe") + "\"");
        EXPECT_TRUE(Exists(StartMenuEntry()));
        // What the setup does not know is gone; the old data stays for the
        // users' first starts.
        for (const char* f : {"version.dll", "icacls.exe", "in.txt"}) EXPECT_FALSE(Exists(File(f))) << f;
        EXPECT_FALSE(UsersMayChange(dir)) << "the program folder lets every user change it";
    }
    void ExpectUninstalled() {
        for (const char* f : kProgramFiles) {
            if (std::string(f) != "Uninstall.exe") {
                EXPECT_FALSE(Exists(File(f))) << f;
            }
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

TEST_F(InstallerTest, AnUpgradeOverTheOldLayoutAndAUserAtWorkNeverWriteTheProgramFolder) {
    // Only where this Wine keeps the rights of files can the grant be seen.
    GrantUsersModify(dir);
    const bool rightsShown = UsersMayChange(dir);
    if (!rightsShown) std::cout << "note: this Wine keeps no file rights; the grant's removal is not checked\n";
    std::string before[std::size(kOldDataFiles)];
    for (size_t i = 0; i < std::size(kOldDataFiles); ++i) before[i] = ReadFile(File(kOldDataFiles[i]));
    ASSERT_EQ(Install(), 0u);
    ExpectInstalled();
    for (size_t i = 0; i < std::size(kOldDataFiles); ++i) EXPECT_EQ(ReadFile(File(kOldDataFiles[i])), before[i]);
    const auto installed = FilesBelow(folder);

    // The user's first start takes the old index and keywords over; then
    // the user works: a query from the search box, a keyword added from
    // the context menu, the results' order changed, a save, Exit.
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Keywords(), std::vector<std::string>{"Work"});
    ASSERT_TRUE(SendToMainWindow(CD_CMD_DeskBandQuery, "report|300|900|*.*", nullptr, kPatient, nullptr));
    EXPECT_EQ(ListCount(main), 3);
    ASSERT_TRUE(SendRequest(CD_CMD_AddAttribute, "Trip|" + Path("Data\\Docs\\report.txt"), nullptr, kPatient, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return !Exists(Exchange("in.txt")); }));
    EXPECT_EQ(Keywords(), (std::vector<std::string>{"Work", "Trip"}));
    End(main);
    EXPECT_EQ(FilesBelow(folder), installed) << "the program folder changed while the user worked";
    for (const char* f : {"db.dat", "db.debug", "options.ini", "debug.log"}) EXPECT_TRUE(Exists(Data(f))) << f;

    // An upgrade over the running program: it is ended with its saves done,
    // and the new one finds the index and the keywords in the user's folder.
    main = Start();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(Install(), 0u);
    EXPECT_FALSE(program->Running());
    ExpectInstalled();
    main = Start();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Keywords(), (std::vector<std::string>{"Work", "Trip"}));

    // The uninstaller ends it, saves done, and keeps everyone's data.
    ASSERT_EQ(Uninstall(), 0u);
    EXPECT_FALSE(program->Running());
    EXPECT_NE(ReadFile(Data("options.ini")).find("[Placement]"), std::string::npos);
    ExpectUninstalled();
    for (const char* f : kOldDataFiles) EXPECT_TRUE(Exists(File(f))) << f;
    EXPECT_TRUE(Exists(Data("db.dat")));
}

TEST_F(InstallerTest, RemoveDataTakesTheUsersFoldersAndTheOldFiles) {
    const std::string own = UsersOwnDataFolder();
    ASSERT_TRUE(platform::MakeFolders(own));
    WriteFile(own + "db.dat", "the uninstalling user's index");
    ASSERT_EQ(Install(), 0u);
    ASSERT_EQ(Uninstall("/REMOVEDATA"), 0u);
    ExpectUninstalled();
    for (const char* f : kOldDataFiles) EXPECT_FALSE(Exists(File(f))) << f;
    EXPECT_FALSE(Exists(own + "db.dat"));
    EXPECT_FALSE(Exists(own));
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
