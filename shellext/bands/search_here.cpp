#include "shellext/bands/search_here.h"

#include "shellext/bands/band_design.h"
#include "shellext/bands/band_form.h"
#include "shellext/common/window_thread.h"
#include "ui/application.h"

#include <algorithm>

namespace zq::shellext {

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

void ShowSearchHere(const std::wstring& folder, POINT at) {
    StartWindowThread([url = FolderUrl(folder), at]() -> std::unique_ptr<ui::Form> {
        BandHost host;
        host.locationUrl = [url] { return url; };
        host.hidden = [] { ui::Quit(); };  // used once: hiding ends it
        auto form = std::make_unique<TBandForm>(SearchHereDesign(), nullptr, host);
        if (!form->Create()) return nullptr;
        // Within the monitor that holds the point.
        MONITORINFO monitor{sizeof(monitor)};
        GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &monitor);
        RECT frame{};
        GetWindowRect(form->Handle(), &frame);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        const int left = std::max<int>(monitor.rcWork.left, std::min<int>(at.x, monitor.rcWork.right - width));
        const int top = std::max<int>(monitor.rcWork.top, std::min<int>(at.y, monitor.rcWork.bottom - height));
        SetWindowPos(form->Handle(), HWND_TOPMOST, left, top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        form->Show();
        SetForegroundWindow(form->Handle());
        form->FocusQueryBox();
        return form;
    });
}

}  // namespace zq::shellext
