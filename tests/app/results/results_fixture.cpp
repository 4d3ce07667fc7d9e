/*
 * Creates a small set of real files on a test drive and enters the same paths into the running
 * program's index. The constructor makes the files, but the index stays without them until
 * StartWithDrive runs, so a test can add files of its own in between or start the program without
 * the drive. ShowResults builds on StartWithDrive, and ListedNames reads the list of the program
 * so started. The key helpers change the thread's keyboard state for one press and then release
 * the keys again.
 */
#include "tests/app/results/results_fixture.h"

#include <windows.h>

#include "platform/win32/handles.h"
#include "platform/win32/wide.h"
#include "ui/application.h"
#include "ui/image.h"

namespace zq::test {
namespace {

// Folders first, parents before children.
const char* const kFolders[] = {
    "Documents\\",
    "Documents\\2006\\",
    "Archive\\",
    "Archive\\Customer Correspondence 2006\\",
    "Archive\\Customer Correspondence 2006\\Quarterly Reviews\\",
};
// The four reports differ in size, which gives a sort by size a single right order: 10, 3000,
// 50000, 120000. The two summary.xls share name and size and so count as duplicates.
struct FixtureFile {
    const char* path;
    size_t bytes;
} const kFiles[] = {
    {"Documents\\report small.txt", 10},
    {"Documents\\report large.txt", 50000},
    {"Documents\\2006\\report medium.txt", 3000},
    {"Documents\\2006\\summary.xls", 2048},
    {"Archive\\summary.xls", 2048},
    {"Archive\\Customer Correspondence 2006\\Quarterly Reviews\\report for the northern region.doc", 120000},
};

}  // namespace

RegisteredExtension::RegisteredExtension(std::string extension)
    : key_(std::move(extension)) {
    const std::wstring name = platform::Widen(key_);
    // Returning here leaves made_ false, so the destructor does not delete a key that was there
    // before.
    if (win32::OpenRegistryKey(HKEY_CLASSES_ROOT, name.c_str(), KEY_READ)) return;  // there already: left as found
    made_ = static_cast<bool>(win32::CreateRegistryKey(HKEY_CLASSES_ROOT, name.c_str(), KEY_WRITE));
}

RegisteredExtension::~RegisteredExtension() {
    if (made_) RegDeleteKeyA(HKEY_CLASSES_ROOT, key_.c_str());
}

void PressWithCtrl(HWND window, UINT vk) {
    BYTE keyboard[256] = {};
    GetKeyboardState(keyboard);
    // The high bit means the key is down. The state belongs to this thread, and SendMessage
    // handles the key before Ctrl is released below.
    keyboard[VK_CONTROL] = 0x80;
    SetKeyboardState(keyboard);
    SendMessageA(window, WM_KEYDOWN, vk, 1);
    keyboard[VK_CONTROL] = 0;
    SetKeyboardState(keyboard);
}

void PressThroughLoop(UINT vk, bool ctrl, bool shift) {
    BYTE keyboard[256] = {};
    GetKeyboardState(keyboard);
    keyboard[VK_CONTROL] = ctrl ? 0x80 : 0;
    keyboard[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keyboard);
    const HWND target = GetFocus();
    PostMessageW(target, WM_KEYDOWN, vk, 1);
    // The key-up flags: bits 30 and 31 say the key was down and is now released, with a repeat
    // count of 1.
    PostMessageW(target, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
    // The posted keys are handled here, so Ctrl and Shift must stay down until this returns.
    ui::ProcessMessages();
    keyboard[VK_CONTROL] = 0;
    keyboard[VK_SHIFT] = 0;
    SetKeyboardState(keyboard);
}

void CopyButtonPictures(const std::string& fromUnix, const std::string& programFolder) {
    std::string from = "\\\\?\\unix" + fromUnix + "/graphics/buttons/";
    for (char& c : from) {
        if (c == '/') c = '\\';
    }
    const std::string to = programFolder + "graphics\\buttons\\";
    // CreateDirectoryW makes one level at a time, so the parent comes first.
    CreateDirectoryW(platform::Widen(programFolder + "graphics").c_str(), nullptr);
    CreateDirectoryW(platform::Widen(to).c_str(), nullptr);
    for (const char* name : {"pin_out", "pin_out_over", "pin_in", "pin_in_over", "taskbar_on", "taskbar_on_over",
                             "taskbar_off", "taskbar_off_over"}) {
        for (int scale : ui::kPictureScales) {
            const std::string file = ui::PictureFileName(std::string(name) + ".jpg", scale);
            EXPECT_TRUE(CopyFileW(platform::Widen(from + file).c_str(), platform::Widen(to + file).c_str(), FALSE)) << file;
        }
    }
}

ResultsTest::ResultsTest() {
    for (const char* f : kFolders) drive.MakeFolder(f);
    for (const FixtureFile& f : kFiles) drive.MakeFile(f.path, f.bytes);
}

app::Program& ResultsTest::StartWithDrive() {
    app::Program& p = StartInTray();
    TCore& core = *p.Kelm.Core;
    const std::string letter(1, drive.Letter());
    // The drive node is linked under the root before paths below it are added.
    NodeId node = core.Tree.NewNode(letter + ":", {0, 0, 0, -1, kKindFixedDrive});
    core.Tree.Node(node).Parent = TCore::Root;
    core.Tree.AppendChild(TCore::Root, node);
    for (const char* f : kFolders) core.AddNode(drive.Root() + f);
    for (const FixtureFile& f : kFiles) core.AddNode(drive.Root() + f.path);
    std::u16string summary = u"?:\\Documents\\2006\\summary.xls";
    // The drive's letter takes the place of the question mark.
    summary[0] = static_cast<char16_t>(drive.Letter());
    core.AddAttribute(summary, "quarterly");
    return p;
}

app::TKelm& ResultsTest::ShowResults(const std::string& query) {
    app::TKelm& k = StartWithDrive().Kelm;
    k.Show();
    k.Go(query, {}, "");
    return k;
}

std::vector<std::string> ResultsTest::ListedNames() const {
    std::vector<std::string> names;
    const app::ResultListBox& list = program->Kelm.Results.ResultList;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.ResultAt(i)->Name);
    return names;
}

}  // namespace zq::test
