// The clipboard writers: the CF_HDROP block byte for byte, the move effect
// beside a cut, and a block that cannot be allocated.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "app/transfer/clipboard_files.h"
#include "app/transfer/file_operations.h"
#include "tests/app/transfer/clipboard_reader.h"
#include "tests/app/transfer/transfer_test_util.h"

namespace zq::test {
namespace {

using namespace std::string_literals;

// The block as the layout gives it, written out by hand: wide names.
std::string HandMadeBlock(const std::string& text) {
    // Five little-endian 32-bit fields: 20 as the offset of the names, the drop point (0,0), 0 for
    // a client point and 1 for wide names. The text follows, then two wide NULs. The s suffix is
    // needed on each literal, because a plain char pointer would end at its first NUL.
    return "\x14\0\0\0"s "\0\0\0\0"s "\0\0\0\0"s "\0\0\0\0"s "\x01\0\0\0"s + WideBytes(text) + "\0\0\0\0"s;
}

UINT WideFileNameFormat() { return RegisterClipboardFormatW(L"FileNameW"); }

TEST(ClipboardFiles, WritersPutTheBlockByteForByteAndACutAddsTheMoveEffect) {
    struct Case {
        const char* what;
        std::string text;
        bool cut;
    } const cases[] = {
        {"two paths copied", "T:\\Docs\\a.txt\0T:\\Docs\\b.txt"s, false},
        {"a folder and a file cut", "T:\\Docs\0T:\\Docs\\a.txt\0"s, true},
        {"nothing copied", ""s, false},
        {"nothing cut", ""s, true},
        {"Cyrillic and Chinese copied", "T:\\Отчёт за год.txt\0T:\\报告.txt"s, false},
        {"an emoji outside the basic plane cut", "T:\\emoji 🎉 party.txt\0T:\\Ελληνικά\\"s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Leaves a foreign format behind, so that the last check of the loop can tell whether the
        // writer emptied the clipboard.
        PutOnClipboard(nullptr, {{CF_TEXT, "left over"s + '\0'}});
        c.cut ? app::CutFilesToClipboard(c.text) : app::CopyFilesToClipboard(c.text);
        const auto list = ClipboardBytes(CF_HDROP);
        ASSERT_TRUE(list.has_value());
        EXPECT_EQ(*list, HandMadeBlock(c.text));
        // Nothing copied still gives a block of 24 bytes: the header and the two closing NULs.
        EXPECT_EQ(list->size(), 20 + WideBytes(c.text).size() + 4);
        EXPECT_EQ(app::FileListBlock(c.text), HandMadeBlock(c.text));
        // The shell reads every name back exactly, and FileNameW is the first.
        if (app::ClipboardScope clipboard(nullptr); clipboard.IsOpen()) {
            const app::ClipboardFileList read = app::ReadOpenClipboardFiles();
            std::vector<std::string> expected;
            for (size_t at = 0; at < c.text.size();) {
                // The last path may have no NUL after it; find then gives npos and min cuts it to
                // the end of the text. A NUL at the very end adds no empty name: in the second
                // case the text is 22 long, the last NUL is at 21, and the loop stops at 22.
                const size_t end = std::min(c.text.find('\0', at), c.text.size());
                expected.push_back(c.text.substr(at, end - at));
                at = end + 1;
            }
            EXPECT_EQ(read.files, expected);
        }
        const auto name = ClipboardBytes(WideFileNameFormat());
        ASSERT_TRUE(name.has_value());
        // Just the first path with one wide NUL. For an empty list only that NUL is left.
        EXPECT_EQ(*name, WideBytes(c.text.substr(0, c.text.find('\0'))) + "\0\0"s);
        const auto effect = ClipboardBytes(DropEffectFormat());
        if (c.cut) {
            ASSERT_TRUE(effect.has_value());
            EXPECT_EQ(*effect, EffectBytes(2));
        } else {
            EXPECT_FALSE(effect.has_value());
        }
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << "the clipboard is emptied first";
    }
}

// The closing NULs are added when the block is built, so a joined list must not bring its own.
TEST(ClipboardFiles, JoinedPathsHaveANulBetweenThemAndNoneAtTheEnd) {
    EXPECT_EQ(app::JoinPaths({"T:\\a", "T:\\b\\"}), "T:\\a\0T:\\b\\"s);
    EXPECT_EQ(app::JoinPaths({"T:\\a"}), "T:\\a");
    EXPECT_EQ(app::JoinPaths({}), "");
}

// Fails every allocation from the `failFrom`-th on (counted from 1).
int allocations = 0;
// Shared with the allocator below, which has no parameter for it; each case sets both counters
// before it installs the allocator.
int failFrom = 1;
HGLOBAL FailingAllocator(UINT flags, SIZE_T bytes) {
    // Counts first and compares after, so with failFrom 2 the first request succeeds and the
    // second and all later ones fail.
    return ++allocations >= failFrom ? nullptr : GlobalAlloc(flags, bytes);
}

// The rows follow the order of the requests: the list, the wide name and, for a cut, the effect.
// Each must succeed before the clipboard is emptied, or a late failure would lose the old content.
TEST(ClipboardFiles, ABlockThatCannotBeAllocatedStopsWithTheMessageAndLeavesTheClipboardAsItWas) {
    struct Case {
        const char* what;
        bool cut;
        int failFrom;
    } const cases[] = {
        {"copy, the list", false, 1},
        {"copy, the wide file name", false, 2},
        {"cut, the list", true, 1},
        {"cut, the wide file name", true, 2},
        {"cut, the effect block", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutOnClipboard(nullptr, {{CF_TEXT, "kept"s + '\0'}});
        allocations = 0;
        failFrom = c.failFrom;
        app::ClipboardAllocator previous = app::SetClipboardAllocator(FailingAllocator);
        try {
            c.cut ? app::CutFilesToClipboard("T:\\a.txt") : app::CopyFilesToClipboard("T:\\a.txt");
            ADD_FAILURE() << "no error";
        } catch (const app::ClipboardError& e) {
            EXPECT_STREQ(e.what(), "Could not allocate memory.");
        }
        app::SetClipboardAllocator(previous);
        EXPECT_EQ(ClipboardBytes(CF_TEXT).value_or(""), "kept"s + '\0');
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
        // Closed again: another opener gets it at once.
        ASSERT_TRUE(OpenClipboard(nullptr));
        CloseClipboard();
    }
}

TEST(FileOperations, PasteCopiesForNoEffectOneAndFiveMovesForTwoAndDoesNothingOtherwise) {
    using Op = app::PasteOperation;
    struct Case {
        std::optional<uint32_t> effect;
        Op op;
    } const cases[] = {
        {std::nullopt, Op::Copy}, {1, Op::Copy}, {5, Op::Copy}, {2, Op::Move},
        {4, Op::Nothing},         {0, Op::Nothing}, {3, Op::Nothing}, {0x80000002u, Op::Nothing},
    };
    // The effect is compared as a whole number, not bit by bit: 3 holds both the copy and the move
    // bit and does nothing, and so does a move with the scroll bit set.
    for (const Case& c : cases) {
        EXPECT_EQ(app::PasteOperationFor(c.effect), c.op) << c.effect.value_or(999);
    }
}

}  // namespace
}  // namespace zq::test
