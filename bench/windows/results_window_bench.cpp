// How long a query that matches half a million files takes to reach the
// screen in the results window: the search, FillList into the list, and the
// list's first paint, each timed on its own, then Go as a whole. Then a word
// typed into the program's own search box, a key at a time: each key's time
// from the keystroke to the painted list.
//
//   zq_bench_results_window [FILES]            (default 500000)
//   zq_bench_results_window --index FILE WORD  the saved index FILE instead
//                                              (zq_bench_treegen --db), WORD typed
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/program.h"
#include "platform/platform.h"
#include "platform/win32/wide.h"
#include "shellext/bands/band_form.h"
#include "ui/application.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// B:\ with folders of 500 files each, every file named file<n>.txt.
void BuildTree(zq::TCore& core, int files) {
    using namespace zq;
    NodeId drive = core.Tree.NewNode("B:", {0, 0, 0, -1, kKindFixedDrive});
    core.Tree.Node(drive).Parent = TCore::Root;
    core.Tree.AppendChild(TCore::Root, drive);
    NodeId folder = kNoNode;
    char name[32];
    for (int i = 0; i < files; ++i) {
        if (i % 500 == 0) {
            std::snprintf(name, sizeof name, "folder%04d", i / 500);
            folder = core.Tree.NewNode(name, {0, 0, 0, 0, kKindFolder});
            core.Tree.Node(folder).Parent = drive;
            core.Tree.AppendChild(drive, folder);
        }
        std::snprintf(name, sizeof name, "file%06d.txt", i);
        NodeId f = core.Tree.NewNode(name, {0, 45000.5, 45000.5, i % 100000, kKindFile});
        core.Tree.Node(f).Parent = folder;
        core.Tree.AppendChild(folder, f);
    }
}

// Runs what is waiting in the queue (a typed query put off behind a newer
// key runs from there), without waiting for more.
void RunPendingMessages() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// Types `word` into the own search box a key at a time, as a user does:
// the box opened by its key, the results window not shown until the first
// key shows it.
void TypeIntoTheSearchBox(zq::app::TKelm& kelm, const std::string& word) {
    kelm.Hide();
    kelm.ShowSearchBox();
    zq::shellext::TBandForm* box = kelm.OwnSearchBox.Form();
    HWND edit = box ? FindWindowExW(box->QueryBox().Handle(), nullptr, L"Edit", nullptr) : nullptr;
    if (!edit) {
        std::printf("no search box to type into\n");
        return;
    }
    RunPendingMessages();
    SendMessageW(edit, EM_SETSEL, 0, -1);  // the first key replaces what is there
    const std::wstring keys = zq::platform::Widen(word);
    // Each key as fast as the last one is painted: a query in too many
    // names shows its first look, and the next key comes before the whole
    // search would.
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto t0 = Clock::now();
        SendMessageW(edit, WM_CHAR, keys[i], 0);
        RunPendingMessages();
        UpdateWindow(kelm.Results.ResultList.Handle());
        const auto t1 = Clock::now();
        const size_t of = kelm.Core->BestFirstOf;
        std::printf("keystroke %zu (%s):%*s %8.1f ms, %d results%s\n", i + 1,
                    zq::platform::Narrow(keys.substr(0, i + 1)).c_str(), static_cast<int>(keys.size() - i), "",
                    Ms(t0, t1), kelm.Results.ResultList.Count(),
                    of ? (" of " + std::to_string(of) + " (first look)").c_str() : "");
    }
    // The first key alone, then its whole list once the queue is idle.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    const auto t0 = Clock::now();
    SendMessageW(edit, WM_CHAR, keys[0], 0);
    while (kelm.Core->BestFirstOf != 0 && Ms(t0, Clock::now()) < 10000) zq::ui::PumpMessagesFor(1);
    UpdateWindow(kelm.Results.ResultList.Handle());
    std::printf("first key's whole list:    %8.1f ms, %d results\n", Ms(t0, Clock::now()),
                kelm.Results.ResultList.Count());
    kelm.OwnSearchBox.Hide();
}

}  // namespace

int main(int argc, char** argv) {
    std::string index, word = "file0001";
    int files = 500000;
    if (argc > 3 && std::string(argv[1]) == "--index") {
        index = argv[2];
        word = argv[3];
    } else if (argc > 1) {
        files = std::atoi(argv[1]);
    }
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "zq_bench_results\\";
    CreateDirectoryA(folder.c_str(), nullptr);

    zq::app::Environment env;
    env.programFolder = folder;
    env.places = {folder, folder, folder};
    env.exePath = folder + "Zephyrquill.exe";
    env.runKey = {HKEY_CURRENT_USER, "Software\\ZephyrquillBench\\Run"};
    env.showModal = [](zq::ui::Form&) { return zq::ui::ModalResult::Ok; };
    env.endApplication = [] {};
    env.terminateNow = [] {};
    env.isWin9x = [] { return false; };
    // A program with its index: the first-run steps, which end by hiding
    // the results window, stay out of the timings.
    if (!index.empty()) {
        if (!CopyFileW(zq::platform::Widen(index).c_str(), zq::platform::Widen(folder + "db.dat").c_str(), FALSE)) {
            std::printf("cannot copy the index %s\n", index.c_str());
            return 1;
        }
        if (!zq::platform::WriteWholeFile(folder + "options.ini", "[Common]\r\nIndexed=1\r\n")) return 1;
    }
    auto program = std::make_unique<zq::app::Program>(std::move(env));
    zq::app::TKelm& kelm = program->Kelm;
    if (!kelm.Create()) return 1;
    if (index.empty()) {
        BuildTree(*kelm.Core, files);
    } else if (!kelm.Core->LoadDB()) {
        std::printf("cannot load the index %s\n", index.c_str());
        return 1;
    }
    kelm.ShowInactive();
    zq::ui::PumpMessagesFor(300);

    // The steps of Go one by one.
    auto t0 = Clock::now();
    kelm.Results.ResultList.Clear();
    kelm.Core->Search("file", "");
    auto t1 = Clock::now();
    kelm.Results.ResultList.SetSource(&kelm.Core->Results);
    kelm.Core->FillList(kelm.Results.ResultList);
    auto t2 = Clock::now();
    kelm.Results.ResultList.EndUpdate();
    auto t3 = Clock::now();
    UpdateWindow(kelm.Results.ResultList.Handle());
    auto t4 = Clock::now();
    std::printf("results: %d\n", kelm.Results.ResultList.Count());
    std::printf("Search:               %8.1f ms\n", Ms(t0, t1));
    std::printf("FillList into list:   %8.1f ms\n", Ms(t1, t2));
    std::printf("list count set:       %8.1f ms\n", Ms(t2, t3));
    std::printf("first paint:          %8.1f ms\n", Ms(t3, t4));
    std::printf("search end to screen: %8.1f ms\n", Ms(t1, t4));

    // Go as the message handler calls it, twice (the second frees the first
    // query's results).
    for (int run = 0; run < 2; ++run) {
        auto g0 = Clock::now();
        kelm.Go("file", {}, "");
        UpdateWindow(kelm.Results.ResultList.Handle());
        auto g1 = Clock::now();
        std::printf("Go, painted (run %d):  %8.1f ms\n", run + 1, Ms(g0, g1));
    }
    TypeIntoTheSearchBox(kelm, word);
    kelm.Hide();
    program.reset();
    return 0;
}
