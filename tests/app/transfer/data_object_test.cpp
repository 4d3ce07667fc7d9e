// The dragged file list through its COM interfaces: the CF_HDROP block,
// which formats the data object answers, its other IDataObject methods and
// the format enumerator.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "app/transfer/com_object.h"
#include "app/transfer/enum_formats.h"
#include "app/transfer/hdrop.h"
#include "shellext/common/module_count.h"
#include "tests/app/transfer/transfer_test_util.h"

namespace zq::app {
namespace {

using namespace std::string_literals;

constexpr CLIPFORMAT kHDrop = CF_HDROP;

// The one request the data object accepts: the whole content (index -1) as a block of global
// memory.
FORMATETC HDropFormat() { return {kHDrop, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// A medium full of junk, so that a method that should clear it shows whether it did.
STGMEDIUM JunkMedium() {
    STGMEDIUM medium;
    medium.tymed = TYMED_ISTREAM;
    // Both pointers are made up and must never be released or followed; a medium from here may go
    // to ReleaseStgMedium only after a successful GetData has filled it.
    medium.hGlobal = reinterpret_cast<HGLOBAL>(0x1234);
    medium.pUnkForRelease = reinterpret_cast<IUnknown*>(0x5678);
    return medium;
}

// All three fields count. A leftover pUnkForRelease would make a caller's ReleaseStgMedium call
// through a stray pointer.
void ExpectCleared(const STGMEDIUM& medium) {
    EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_NULL));
    EXPECT_EQ(medium.hGlobal, nullptr);
    EXPECT_EQ(medium.pUnkForRelease, nullptr);
}

// A data object as a drag makes it: the point (0,0), the non-client flag.
ComPtr<THDropDataObject> DataObject(const std::vector<std::string>& paths) {
    ComPtr<THDropDataObject> data(new THDropDataObject({0, 0}, true));
    for (const std::string& path : paths) data->AddFile(path);
    return data;
}

// --- The block -------------------------------------------------------------

TEST(DragDropInfo, BlockIsTheDropFilesLayoutByteForByte) {
    // Each path has 8 characters and takes 18 bytes with its NUL, so the block is 20 + 18 + 18 + 2
    // = 58 bytes. The non-client flag is stored as -1, all bits set, not as 1.
    TDragDropInfo info({0, 0}, true);
    info.AddFile("C:\\a.txt");
    info.AddFile("P:\\Docs\\");
    HGLOBAL block = info.CreateHDrop();
    ASSERT_NE(block, nullptr);
    // 20 header bytes, two wide paths with their NULs, the closing NUL.
    const std::string expected =
        "\x14\0\0\0"           // offset of the first path
        "\0\0\0\0\0\0\0\0"     // drop point (0,0)
        "\xff\xff\xff\xff"     // non-client
        "\x01\0\0\0"           // wide paths
        "C\0:\0\\\0a\0.\0t\0x\0t\0\0\0P\0:\0\\\0D\0o\0c\0s\0\\\0\0\0\0\0"s;
    EXPECT_EQ(test::BlockBytes(block), expected);
    // Movable, so that the receiver may lock it wherever it likes.
    EXPECT_NE(GlobalLock(block), static_cast<void*>(block));
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST(DragDropInfo, HeaderAndPathsFollowTheInfo) {
    struct Case {
        const char* name;
        POINT point;
        bool nonClient;
        std::vector<std::string> paths;
    };
    // The expected bytes come from the test's own builder, not from the class. The first row is a
    // header with no path after it, and the third has the largest and smallest 32-bit coordinates;
    // the smallest is written as a subtraction because its digits alone do not fit a signed
    // literal.
    const Case cases[] = {
        {"nothing added: the closing NUL only", {0, 0}, true, {}},
        {"client drop point, signed", {7, -3}, false, {"C:\\x"}},
        {"large coordinates", {0x7fffffff, -0x7fffffff - 1}, true, {"C:\\x"}},
        {"order kept, drives and folders keep their backslash", {0, 0}, true, {"Q:\\b.txt", "C:\\", "Q:\\a\\"}},
        {"names in any script, one outside the basic plane", {0, 0}, true,
         {"C:\\Отчёт\\резюме.doc", "C:\\报告.txt", "C:\\emoji 🎉 party.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDragDropInfo info(c.point, c.nonClient);
        for (const std::string& path : c.paths) info.AddFile(path);
        HGLOBAL block = info.CreateHDrop();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(test::BlockBytes(block), test::HDropBytes(c.point.x, c.point.y, c.nonClient, c.paths));
        GlobalFree(block);
    }
}

TEST(DragDropInfo, TheShellReadsThePathsBack) {
    const std::vector<std::string> paths = {"C:\\Windows\\", "P:\\a b\\c.txt", "P:\\", "P:\\Ελληνικά.txt",
                                            "P:\\emoji 🎉 party.txt"};
    TDragDropInfo info({0, 0}, true);
    for (const std::string& path : paths) info.AddFile(path);
    // An HDROP is the same global memory handle under another type, so it is freed with GlobalFree
    // below.
    auto drop = static_cast<HDROP>(info.CreateHDrop());
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(test::QueryDropPaths(drop), paths);
    GlobalFree(drop);
}

// --- IDataObject -----------------------------------------------------------

TEST(HDropDataObject, OnlyContentAsHDropInGlobalMemoryIsOffered) {
    // Registered format numbers lie between 0xC000 and 0xFFFF, so the cast to 16 bits loses
    // nothing.
    const CLIPFORMAT preferredEffect =
        static_cast<CLIPFORMAT>(RegisterClipboardFormatA(CFSTR_PREFERREDDROPEFFECT));
    struct Case {
        const char* name;
        FORMATETC format;
        HRESULT expected;
    };
    // Each refused row differs from the accepted request in one field, so a failure points at the
    // check that is missing. The medium must equal global memory exactly: offering a stream beside
    // it is refused although the right bit is set. The index is not looked at, so 0 passes as well
    // as -1.
    const Case cases[] = {
        {"CF_HDROP, content, global memory", HDropFormat(), S_OK},
        {"any index", {kHDrop, nullptr, DVASPECT_CONTENT, 0, TYMED_HGLOBAL}, S_OK},
        {"a stream", {kHDrop, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM}, DV_E_FORMATETC},
        {"a file", {kHDrop, nullptr, DVASPECT_CONTENT, -1, TYMED_FILE}, DV_E_FORMATETC},
        {"global memory or a stream", {kHDrop, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM},
         DV_E_FORMATETC},
        {"no medium", {kHDrop, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL}, DV_E_FORMATETC},
        {"thumbnail aspect", {kHDrop, nullptr, DVASPECT_THUMBNAIL, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
        {"icon aspect", {kHDrop, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
        {"text", {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
        {"Preferred DropEffect", {preferredEffect, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
    };
    auto data = DataObject({"C:\\a.txt"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FORMATETC format = c.format;
        EXPECT_EQ(data->QueryGetData(&format), c.expected);
        // GetData answers the same, and a refused format leaves the medium empty.
        STGMEDIUM medium = JunkMedium();
        // The medium goes in full of junk, so a refusal that leaves it untouched is noticed. Code
        // that releases the medium without looking at the result then finds nothing to free.
        EXPECT_EQ(data->GetData(&format, &medium), c.expected);
        if (c.expected == S_OK) {
            EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
            EXPECT_NE(medium.hGlobal, nullptr);
            // With no object named here, the receiver frees the memory itself, which is what
            // ReleaseStgMedium does on the next line.
            EXPECT_EQ(medium.pUnkForRelease, nullptr);
            ReleaseStgMedium(&medium);
        } else {
            ExpectCleared(medium);
        }
    }
}

TEST(HDropDataObject, EachGetDataIsAFreshBlockOfTheSameContent) {
    const std::vector<std::string> paths = {"P:\\Docs\\", "P:\\Docs\\report.txt"};
    auto data = DataObject(paths);
    FORMATETC format = HDropFormat();
    STGMEDIUM first{}, second{};
    ASSERT_EQ(data->GetData(&format, &first), S_OK);
    ASSERT_EQ(data->GetData(&format, &second), S_OK);
    // Both blocks are still held at this point, so equal handles could only mean a shared block,
    // which the two releases would free twice.
    ASSERT_NE(first.hGlobal, second.hGlobal);
    const std::string expected = test::HDropBytes(0, 0, true, paths);
    EXPECT_EQ(test::BlockBytes(first.hGlobal), expected);
    // The receiver owns each block: freeing one leaves the other whole.
    ReleaseStgMedium(&first);
    EXPECT_EQ(test::BlockBytes(second.hGlobal), expected);
    ReleaseStgMedium(&second);
}

TEST(HDropDataObject, WithoutPathsThereIsNothingToGet) {
    // The format asked for is the right one; only the empty list makes the object refuse.
    // TDragDropInfo itself would still build a block without paths.
    auto data = DataObject({});
    FORMATETC format = HDropFormat();
    STGMEDIUM medium = JunkMedium();
    EXPECT_EQ(data->GetData(&format, &medium), DV_E_FORMATETC);
    ExpectCleared(medium);
}

TEST(HDropDataObject, TheOtherMethodsRefuse) {
    auto data = DataObject({"C:\\a.txt"});
    FORMATETC format = HDropFormat();

    STGMEDIUM here{};
    here.tymed = TYMED_HGLOBAL;
    // GHND clears the memory, so a single byte written by GetDataHere shows. The comparison takes
    // its length from GlobalSize, because the block may be larger than the 64 bytes asked for.
    here.hGlobal = GlobalAlloc(GHND, 64);
    EXPECT_EQ(data->GetDataHere(&format, &here), DV_E_FORMATETC);
    EXPECT_EQ(test::BlockBytes(here.hGlobal), std::string(GlobalSize(here.hGlobal), '\0'));
    ReleaseStgMedium(&here);

    STGMEDIUM set{};
    // FALSE leaves the medium with the caller, and it is empty, so nothing needs releasing after
    // the refusal.
    EXPECT_EQ(data->SetData(&format, &set, FALSE), E_NOTIMPL);

    FORMATETC canonical = HDropFormat();
    // The junk pointer must come back as null although the call fails, or a caller that frees ptd
    // afterwards would free an address that was never allocated. EnumDAdvise is held to the same
    // rule below.
    canonical.ptd = reinterpret_cast<DVTARGETDEVICE*>(0x1234);
    EXPECT_EQ(data->GetCanonicalFormatEtc(&format, &canonical), E_NOTIMPL);
    EXPECT_EQ(canonical.ptd, nullptr);

    DWORD connection = 99;
    EXPECT_EQ(data->DAdvise(&format, ADVF_NODATA, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(data->DUnadvise(1), OLE_E_ADVISENOTSUPPORTED);
    auto* advise = reinterpret_cast<IEnumSTATDATA*>(0x1234);
    EXPECT_EQ(data->EnumDAdvise(&advise), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(advise, nullptr);
}

void ExpectHDropEntry(const FORMATETC& f) {
    EXPECT_EQ(f.cfFormat, kHDrop);
    EXPECT_EQ(f.ptd, nullptr);
    EXPECT_EQ(f.dwAspect, static_cast<DWORD>(DVASPECT_CONTENT));
    EXPECT_EQ(f.lindex, -1);
    EXPECT_EQ(f.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
}

TEST(HDropDataObject, EnumeratesTheOneFormatForGettingOnly) {
    auto data = DataObject({"C:\\a.txt"});
    ComPtr<IEnumFORMATETC> formats;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, formats.Put()), S_OK);
    FORMATETC entries[2] = {};
    ULONG fetched = 0;
    // Two entries are asked for and one exists: the entry is still delivered, and S_FALSE only
    // says that the count was not met.
    EXPECT_EQ(formats->Next(2, entries, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    ExpectHDropEntry(entries[0]);
    // What the enumerator offers, GetData gives.
    STGMEDIUM medium{};
    EXPECT_EQ(data->GetData(&entries[0], &medium), S_OK);
    ReleaseStgMedium(&medium);

    // 3 is the get and set bits together. The direction must be exactly DATADIR_GET, so a test of
    // the get bit alone would wrongly accept it.
    for (DWORD direction : {static_cast<DWORD>(DATADIR_SET), DWORD{3}}) {
        SCOPED_TRACE(direction);
        auto* none = reinterpret_cast<IEnumFORMATETC*>(0x1234);
        EXPECT_EQ(data->EnumFormatEtc(direction, &none), E_NOTIMPL);
        EXPECT_EQ(none, nullptr);
    }
}

TEST(HDropDataObject, LastReleaseFreesTheObjects) {
    // Taken as a starting value, since the count belongs to the whole module and other objects may
    // be alive.
    long before = shellext::ModuleObjectCount();
    {
        auto data = DataObject({"C:\\a.txt"});
        ComPtr<IEnumFORMATETC> formats, copy;
        ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, formats.Put()), S_OK);
        ASSERT_EQ(formats->Clone(copy.Put()), S_OK);
        ComPtr<IUnknown> unknown;
        ASSERT_EQ(data->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.Put())), S_OK);
        ComPtr<IDropTarget> wrong;
        EXPECT_EQ(data->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(wrong.Put())), E_NOINTERFACE);
        EXPECT_EQ(wrong.Get(), nullptr);
        // The data object, the enumerator and its clone make three. The IUnknown pointer is one
        // more reference to the data object, not a new object, and the refused interface adds
        // nothing.
        EXPECT_EQ(shellext::ModuleObjectCount(), before + 3);
    }
    // Leaving the block has released every ComPtr, so one reference too many anywhere above keeps
    // the count up.
    EXPECT_EQ(shellext::ModuleObjectCount(), before);
}

// --- IEnumFORMATETC --------------------------------------------------------

// Three distinct entries, so that position mistakes show.
const FORMATETC kThree[] = {
    {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
    {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
    {CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
};
// A format that is not among the three, used to fill entries so that those left unwritten can be
// recognized.
const FORMATETC kSentinel = {0x7777, nullptr, 0, 0, 0};

ComPtr<IEnumFORMATETC> Enumerator(size_t position = 0) {
    return ComPtr<IEnumFORMATETC>(new TEnumFormatEtc(kThree, 3, position));
}

// The formats the enumerator still gives, one Next at a time.
std::vector<CLIPFORMAT> Rest(IEnumFORMATETC* e) {
    // Reading the rest uses it up: the enumerator stands at its end afterwards, so a second call
    // gives an empty list until a Reset. Asking for one entry at a time is what allows the null
    // fetched pointer.
    std::vector<CLIPFORMAT> rest;
    FORMATETC f;
    while (e->Next(1, &f, nullptr) == S_OK) rest.push_back(f.cfFormat);
    return rest;
}

// A Next or Skip of `count` on an enumerator standing at `position`, its
// answer, and the formats that show what it did (those Next copied, those
// left after Skip).
struct MoveCase {
    const char* name;
    size_t position;
    ULONG count;
    HRESULT expected;
    std::vector<CLIPFORMAT> formats;
};

TEST(EnumFormatEtc, NextCopiesWholeEntriesFromThePosition) {
    // S_OK means the full count was delivered, which also holds when none was asked for. From
    // position 2 only one of two entries is left, so that one is copied and the answer is S_FALSE.
    const MoveCase cases[] = {
        {"one from the start", 0, 1, S_OK, {CF_HDROP}},
        {"all three", 0, 3, S_OK, {CF_HDROP, CF_TEXT, CF_DIB}},
        {"two of the last one", 2, 2, S_FALSE, {CF_DIB}},
        {"more than there are", 1, 5, S_FALSE, {CF_TEXT, CF_DIB}},
        {"at the end", 3, 1, S_FALSE, {}},
        {"none asked", 1, 0, S_OK, {}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = Enumerator(c.position);
        // Room for the largest count asked for, 5, and one more, so the entry after the copied
        // ones always exists to be checked.
        FORMATETC entries[6] = {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel, kSentinel};
        // Starts at a wrong value, so the enumerator must write the count even when it copies
        // nothing.
        ULONG fetched = 99;
        EXPECT_EQ(e->Next(c.count, entries, &fetched), c.expected);
        ASSERT_EQ(fetched, c.formats.size());
        for (size_t i = 0; i < c.formats.size(); ++i) {
            EXPECT_EQ(entries[i].cfFormat, c.formats[i]);
            EXPECT_EQ(entries[i].dwAspect, static_cast<DWORD>(DVASPECT_CONTENT));
            EXPECT_EQ(entries[i].lindex, -1);
            EXPECT_EQ(entries[i].tymed, static_cast<DWORD>(TYMED_HGLOBAL));
        }
        // Nothing written past what was copied.
        EXPECT_EQ(entries[c.formats.size()].cfFormat, kSentinel.cfFormat);
        // The position moved past what was copied.
        std::vector<CLIPFORMAT> all = {CF_HDROP, CF_TEXT, CF_DIB};
        // Starting at 0 with one entry copied leaves CF_TEXT and CF_DIB; starting at 1 with two
        // copied leaves nothing.
        EXPECT_EQ(Rest(e.Get()), std::vector<CLIPFORMAT>(all.begin() + c.position + c.formats.size(), all.end()));
    }
}

// Without a fetched count the result is the caller's only sign. One entry is left at position 2,
// so the first call gives it and the second finds none.
TEST(EnumFormatEtc, NextWithoutFetchedStillAnswersByCount) {
    auto e = Enumerator(2);
    FORMATETC entries[2] = {kSentinel, kSentinel};
    EXPECT_EQ(e->Next(1, entries, nullptr), S_OK);
    EXPECT_EQ(entries[0].cfFormat, CF_DIB);
    EXPECT_EQ(e->Next(1, entries, nullptr), S_FALSE);
}

// Skip answers like Next: S_FALSE if fewer entries were left than asked for, with the position
// then at the end and never beyond it. From 2, a skip of 2 stops at 3. The largest 32-bit count
// must end there too.
TEST(EnumFormatEtc, SkipStopsAtTheEnd) {
    const MoveCase cases[] = {
        {"none", 1, 0, S_OK, {CF_TEXT, CF_DIB}},
        {"one", 0, 1, S_OK, {CF_TEXT, CF_DIB}},
        {"exactly to the end", 1, 2, S_OK, {}},
        {"past the end", 2, 2, S_FALSE, {}},
        {"far past the end", 0, 0xFFFFFFFF, S_FALSE, {}},
        {"at the end", 3, 1, S_FALSE, {}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = Enumerator(c.position);
        EXPECT_EQ(e->Skip(c.count), c.expected);
        // Skip reports no count, so its effect is seen only in what can still be read.
        EXPECT_EQ(Rest(e.Get()), c.formats);
    }
}

TEST(EnumFormatEtc, ResetAndCloneKeepTheirOwnPositions) {
    auto e = Enumerator();
    FORMATETC f;
    ASSERT_EQ(e->Next(1, &f, nullptr), S_OK);

    ComPtr<IEnumFORMATETC> clone;
    ASSERT_EQ(e->Clone(clone.Put()), S_OK);
    ASSERT_NE(clone.Get(), e.Get());
    // The clone starts where the original was, and each goes on alone.
    EXPECT_EQ(Rest(clone.Get()), (std::vector<CLIPFORMAT>{CF_TEXT, CF_DIB}));
    // The clone has just been read to its end; a position shared between the two would leave
    // nothing here.
    EXPECT_EQ(Rest(e.Get()), (std::vector<CLIPFORMAT>{CF_TEXT, CF_DIB}));

    // The original is used up by now, and a clone taken at the end must start there and not at the
    // first entry.
    ComPtr<IEnumFORMATETC> atEnd;
    ASSERT_EQ(e->Clone(atEnd.Put()), S_OK);
    EXPECT_EQ(Rest(atEnd.Get()), std::vector<CLIPFORMAT>{});

    // Reset goes back to the first entry, not to the position the clone was made at, so CF_HDROP
    // appears again. The original stays at its end.
    EXPECT_EQ(clone->Reset(), S_OK);
    EXPECT_EQ(Rest(clone.Get()), (std::vector<CLIPFORMAT>{CF_HDROP, CF_TEXT, CF_DIB}));
    EXPECT_EQ(Rest(e.Get()), std::vector<CLIPFORMAT>{});
}

}  // namespace
}  // namespace zq::app
