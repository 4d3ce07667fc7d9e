// Names in every script, exactly: found by a part of the name typed in any
// case, listed as they are spelt, opened and copied by their real paths.
// The Wine prefix runs the Western code page, where none of these names but
// the accented ones has an ANSI spelling, and where best-fit conversion
// would turn "ａbc.txt" into "abc.txt".
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/kelm.h"
#include "app/program.h"
#include "platform/platform.h"
#include "platform/win32/wide.h"
#include "tests/app/results/results_fixture.h"
#include "tests/app/transfer/clipboard_reader.h"

namespace zq::test {
namespace {

// UTF-8, spelt out where an editor could quietly compose or fold them.
const std::string kCafeDecomposed = "Cafe\xCC\x81 menu.txt";  // e + combining acute
const std::string kFullWidthAbc = "\xEF\xBD\x81" "bc.txt";     // U+FF41, then "bc"

const std::vector<std::string> kNames = {
    "Names\\Отчёт за год.txt",
    "Names\\报告.txt",
    "Names\\Ελληνικά.txt",
    "Names\\تقرير سنوي.txt",
    "Names\\emoji 🎉 party.txt",
    "Names\\" + kCafeDecomposed,
    "Names\\One\\Äpfel.txt",
    "Names\\Two\\äpfel.txt",
    "Names\\" + kFullWidthAbc,
    "Names\\abc.txt",
};

class UnicodeNamesTest : public ResultsTest {
protected:
    UnicodeNamesTest() {
        for (const char* f : {"Names\\", "Names\\One\\", "Names\\Two\\"}) drive.MakeFolder(f);
        for (const std::string& f : kNames) drive.MakeFile(f, 7);
    }
    app::TKelm& Start() {
        app::TKelm& k = StartWithDrive().Kelm;
        TCore& core = *k.Core;
        for (const char* f : {"Names\\", "Names\\One\\", "Names\\Two\\"}) core.AddNode(drive.Root() + f);
        for (const std::string& f : kNames) core.AddNode(drive.Root() + f);
        k.Show();
        return k;
    }
    std::vector<std::string> Sorted(std::vector<std::string> v) const {
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_F(UnicodeNamesTest, EachNameIsFoundByPartOfItInAnyCaseAndListedAsSpelt) {
    ASSERT_EQ(GetACP(), 1252u) << "the prefix is meant to run the Western code page";
    app::TKelm& k = Start();
    struct Case {
        std::string typed;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"отчёт", {"Отчёт за год.txt"}},
        {"ОТЧЁТ ЗА", {"Отчёт за год.txt"}},
        {"报告", {"报告.txt"}},
        {"ΕΛΛΗΝΙΚΆ", {"Ελληνικά.txt"}},
        {"سنوي", {"تقرير سنوي.txt"}},
        {"🎉", {"emoji 🎉 party.txt"}},
        // Typed with the composed letter, found in the name with the
        // combining accent; the other way round too.
        {"café", {kCafeDecomposed}},
        {"CAFE\xCC\x81", {kCafeDecomposed}},
        // Two names that differ in case only, in two folders: both.
        {"äpfel", {"Äpfel.txt", "äpfel.txt"}},
        {"ÄPFEL", {"Äpfel.txt", "äpfel.txt"}},
        // The full-width letter is a letter of its own: neither name is
        // taken for the other, and neither is merged away.
        {"\xEF\xBD\x81" "bc", {kFullWidthAbc}},
        {"abc", {"abc.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        k.Go(c.typed, {}, "");
        EXPECT_EQ(Sorted(ListedNames()), Sorted(c.listed));
    }
}

TEST_F(UnicodeNamesTest, AResultOpensAndCopiesByItsExactPath) {
    RegisteredExtension txt(".txt");  // opened, not offered to Open With
    app::TKelm& k = Start();
    k.Go("🎉", {}, "");
    ASSERT_EQ(k.Results.ResultList.Count(), 1);
    const std::string path = drive.Root() + "Names\\emoji 🎉 party.txt";
    EXPECT_EQ(k.Results.ResultList.ResultAt(0)->Path, path);
    EXPECT_TRUE(platform::FileExists(path));

    // Opened by a double click: the shell is given the path as it is.
    RECT item{};
    SendMessageW(k.Results.ResultList.Handle(), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    const LPARAM centre = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageW(k.Results.ResultList.Handle(), WM_MOUSEMOVE, 0, centre);
    SendMessageW(k.Results.ResultList.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, centre);
    auto opened = std::find_if(shell.Calls().begin(), shell.Calls().end(),
                               [](const ui::RecordingShell::Call& c) { return c.kind == ui::RecordingShell::Kind::Open; });
    ASSERT_NE(opened, shell.Calls().end());
    EXPECT_EQ(opened->target, path);
    EXPECT_EQ(k.Core->FilesHistory, std::vector<std::string>{path});

    // Copied: a wide file list that names the file exactly.
    k.Go("отчёт", {}, "");
    ASSERT_EQ(k.Results.ResultList.Count(), 1);
    SendMessageW(k.Results.ResultList.Handle(), LB_SETSEL, TRUE, 0);
    PressWithCtrl(k.Results.ResultList.Handle(), 'C');
    const auto block = ClipboardBytes(CF_HDROP);
    ASSERT_TRUE(block.has_value());
    ASSERT_GE(block->size(), sizeof(DROPFILES));
    DROPFILES header{};
    std::memcpy(&header, block->data(), sizeof header);
    ASSERT_TRUE(header.fWide);
    ASSERT_LE(header.pFiles, block->size());
    std::wstring list(reinterpret_cast<const wchar_t*>(block->data() + header.pFiles),
                      (block->size() - header.pFiles) / sizeof(wchar_t));
    const std::wstring expected = platform::Widen(drive.Root() + "Names\\Отчёт за год.txt");
    EXPECT_EQ(list.substr(0, expected.size() + 2), expected + L'\0' + L'\0');
}

}  // namespace
}  // namespace zq::test
