/*
 * Derives a URL and a cue text from the folder, then starts a window thread that creates, places
 * and shows a band form using both. Hiding that form calls Quit.
 */
#include "shellext/bands/search_here.h"

#include "shellext/bands/band_design.h"
#include "shellext/bands/band_form.h"
#include "shellext/common/window_thread.h"
#include "ui/application.h"
#include "ui/monitors.h"

namespace zq::shellext {

// One pass over the characters, so the % of an added %20 is not escaped again.
std::wstring FolderUrl(const std::wstring& folder) {
    std::wstring url = L"file:///";
    for (wchar_t c : folder) {
        if (c == L'\\') url += L'/';
        else if (c == L'%') url += L"%25";
        else if (c == L' ') url += L"%20";
        else url += c;
    }
    return url;
}

std::wstring SearchHereCue(const std::wstring& folder) {
    // "C:\Docs\" loses its last backslash and gives "Docs". "D:\" has only three characters and
    // stays whole, since cutting after its backslash would leave no name.
    std::wstring name = folder;
    while (name.size() > 3 && name.back() == L'\\') name.pop_back();
    const size_t slash = name.size() > 3 ? name.rfind(L'\\') : std::wstring::npos;
    if (slash != std::wstring::npos) name = name.substr(slash + 1);
    return L"Search in " + name;
}

void ShowSearchHere(const std::wstring& folder, POINT at) {
    // Everything is captured by value, because the caller's strings may be gone when the thread
    // runs.
    StartWindowThread([url = FolderUrl(folder), cue = SearchHereCue(folder), at]() -> std::unique_ptr<ui::Form> {
        BandHost host;
        host.locationUrl = [url] { return url; };
        host.cue = cue;
        host.hidden = [] { ui::Quit(); };  // used once: hiding ends it
        auto form = std::make_unique<TBandForm>(SearchHereDesign(), nullptr, host);
        if (!form->Create()) return nullptr;
        // Within the work area of the monitor that holds the point.
        RECT frame{};
        GetWindowRect(form->Handle(), &frame);
        const RECT placed = ui::KeepInside(
            {at.x, at.y, at.x + frame.right - frame.left, at.y + frame.bottom - frame.top}, ui::WorkAreaAt(at));
        // Moved before Show, so that it does not appear elsewhere first. SWP_NOSIZE makes the two
        // zeros ignored.
        SetWindowPos(form->Handle(), HWND_TOPMOST, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        form->Show();
        SetForegroundWindow(form->Handle());
        form->FocusQueryBox();
        return form;
    });
}

}  // namespace zq::shellext
