// The bands against the real Zephyrquill.exe: typing into a band in the test
// host opens the results window beside it with the results, the tool band
// searches below its Explorer window's folder, a band starts the program
// when it is not running, and a click on the tray icon shows or hides the
// desk band through its receiver.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "shellext/common/guids.h"
#include "tests/app/accessible_reader.h"
#include "tests/app/program_fixture.h"
#include "tests/shellext/band_host.h"
#include "tests/shellext/band_test_util.h"
#include "tests/shellext/registration.h"

namespace zq::test {
namespace {

class BandProgram : public ProgramFixture {
protected:
    BandProgram() {
        for (const char* f : {"Data\\My Docs\\report plan.txt", "Data\\Intl\\Отчёт за год.txt", "Data\\Intl\\报告.txt",
                              "Data\\Intl\\emoji 🎉 party.txt"}) {
            drive.MakeFile(f, 10);
        }
    }
    static void SetUpTestSuite() { registered = new RegisteredBands; }
    static void TearDownTestSuite() {
        delete registered;
        registered = nullptr;
    }
    void SetUp() override {
        ProgramFixture::SetUp();
        ASSERT_TRUE(registered->Ok()) << "regsvr32 failed";
        RemoveHistories();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override {
        host.reset();
        RemoveHistories();
        CoUninitialize();
    }
    BandHost& Open(const CLSID& clsid, POINT at, std::wstring url = L"file:///T:/") {
        host = std::make_unique<BandHost>(clsid, at, true, std::move(url));
        EXPECT_TRUE(host->Ready()) << std::hex << host->CreateResult();
        return *host;
    }
    void Query(const std::wstring& text) {
        host->Activate();
        host->Type(text);
        host->PressEnter();
    }
    bool WaitForResults(HWND main, LRESULT count) {
        return PumpUntil([&] { return IsWindowVisible(main) && ListCount(main) == count; });
    }

    static RegisteredBands* registered;
    std::unique_ptr<BandHost> host;
};
RegisteredBands* BandProgram::registered = nullptr;

TEST_F(BandProgram, ADeskBandQueryListsTheResultsAboveTheBand) {
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    Open(shellext::kDeskBandClsid, {300, 600});
    Query(L"report");
    ASSERT_TRUE(WaitForResults(main, 4));  // report.txt, report.doc, report2.txt, report plan.txt
    POINT corner = BandCorner(*host);
    RECT r{};
    GetWindowRect(main, &r);
    EXPECT_EQ(r.left, corner.x - 12);
    EXPECT_EQ(r.bottom, corner.y);
    SaveScreenshot("band_desk_results.png");
    End(main);
}

// Typed key by key, as a person types into the taskbar's box: a part of a
// name outside the Western code page, in another case, finds that file,
// and the results window lists it exactly as it is spelt (read as a screen
// reader reads it). The emoji arrives as two keys, the halves of its
// surrogate pair.
TEST_F(BandProgram, ANameInAnyScriptTypedIntoTheDeskBandIsFoundAndListedAsSpelt) {
    ASSERT_EQ(GetACP(), 1252u) << "the prefix is meant to run the Western code page";
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    Open(shellext::kDeskBandClsid, {300, 600});
    struct Case {
        std::wstring typed;
        std::string listed;
    } const cases[] = {
        {L"отчёт", "Отчёт за год.txt"},
        {L"ЗА ГОД", "Отчёт за год.txt"},
        {L"报告", "报告.txt"},
        {L"\U0001F389", "emoji 🎉 party.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        host->Run([&] { SetWindowTextW(host->BandCombo(), L""); });
        Query(c.typed);
        std::vector<std::string> names;
        EXPECT_TRUE(PumpUntil([&] {
            names = ChildNames(FindWindowExA(main, nullptr, "ListBox", nullptr));
            return IsWindowVisible(main) && names == std::vector<std::string>{c.listed};
        })) << (names.empty() ? "nothing" : names.front()) << " listed of " << names.size();
    }
    End(main);
}

TEST_F(BandProgram, AToolBandSearchesBelowItsWindowsFolder) {
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    Open(shellext::kToolBandClsid, {100, 80}, L"file:///" + std::wstring(1, drive.Letter()) + L":/Data/My%20Docs");
    Query(L"report");
    ASSERT_TRUE(WaitForResults(main, 1));  // T:\Data\My Docs\report plan.txt alone
    POINT corner = BandCorner(*host);
    RECT r{};
    GetWindowRect(main, &r);
    EXPECT_EQ(r.left, corner.x - 12);
    EXPECT_EQ(r.top, corner.y + 28);  // below the tool bar
    End(main);
}

TEST_F(BandProgram, ABandStartsTheProgramWhenItIsNotRunning) {
    ASSERT_EQ(FindWindowA("TKelm", nullptr), nullptr);
    Open(shellext::kDeskBandClsid, {300, 600});
    Query(L"report");
    HWND main = WaitForWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(WaitForResults(main, 4));
    End(main);
}

TEST_F(BandProgram, TheTrayIconShowsAndHidesTheDeskBand) {
    const DWORD shown = BSSF_VISIBLE | BSSF_NOTITLE | BSSF_UNDELETEABLE;
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    Open(shellext::kDeskBandClsid, {300, 600});  // shown: a click hides it
    ClickTrayIcon();
    ASSERT_TRUE(PumpUntil([&] { return host->BandStates().size() == 1; }));
    EXPECT_EQ(host->BandStates()[0].state, 0u);
    EXPECT_EQ(host->BandStates()[0].mask, static_cast<DWORD>(BSSF_VISIBLE));

    host->Show(false);  // hidden: a click shows it
    ClickTrayIcon();
    ASSERT_TRUE(PumpUntil([&] { return host->BandStates().size() == 2; }));
    EXPECT_EQ(host->BandStates()[1].state, shown);

    // A second desk band after the first is gone answers with its own receiver.
    host.reset();
    Open(shellext::kDeskBandClsid, {300, 600});
    ClickTrayIcon();
    ASSERT_TRUE(PumpUntil([&] { return host->BandStates().size() == 1; }));
    EXPECT_EQ(host->BandStates()[0].state, 0u);
    EXPECT_TRUE(Answers(main));
    End(main);
}

}  // namespace
}  // namespace zq::test
