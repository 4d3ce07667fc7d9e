/*
 * DragFiles fills a data object with the paths, pairs it with a drop source and hands both to the
 * drag loop. The loop calls back into the source: QueryContinueDrag says whether to go on, drop or
 * cancel, and GiveFeedback who sets the pointer.
 */
#include "app/transfer/file_drop.h"

#include <new>

#include "app/transfer/hdrop.h"
#include "platform/failure_log.h"
#include "shellext/common/com_server.h"
#include "ui/dialogs.h"

namespace zq::app {

STDMETHODIMP TFileDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) noexcept {
    // Esc is tested first, so it cancels even while a button is still down.
    if (escapePressed) return DRAGDROP_S_CANCEL;
    if (keyState & (MK_LBUTTON | MK_RBUTTON)) return S_OK;
    return DRAGDROP_S_DROP;
}

STDMETHODIMP TFileDropSource::GiveFeedback(DWORD effect) noexcept {
    // The whole value is compared, so copy together with scroll goes to the default branch.
    switch (effect) {
        case DROPEFFECT_NONE:
        case DROPEFFECT_COPY:
        case DROPEFFECT_LINK:
        case DROPEFFECT_SCROLL:
            return DRAGDROP_S_USEDEFAULTCURSORS;
        default:
            return S_OK;
    }
}

HRESULT DragFiles(const std::vector<std::string>& paths, const DragLoop& loop) {
    HRESULT hr = shellext::Guarded([&] {
        ComPtr<IDropSource> source(new TFileDropSource);
        ComPtr<THDropDataObject> data(new THDropDataObject(POINT{0, 0}, true));
        for (const std::string& path : paths) data->AddFile(path);
        DWORD effect = DROPEFFECT_NONE;
        return loop(data.Get(), source.Get(), DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
    });
    if (hr == E_OUTOFMEMORY) {
        try {
            ui::CurrentDialogs().Inform(kOutOfMemoryMessage);
        } catch (...) {
            // A failure of the message itself stops here, and the caller still gets hr.
            platform::LogSwallowedFailure("out-of-memory report");
            // Nothing is left to tell the user with.
        }
    }
    return hr;
}

}  // namespace zq::app
