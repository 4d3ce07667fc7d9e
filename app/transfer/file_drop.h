// Dragging results out of the program: the drop source that follows the
// mouse buttons and Esc, and DragFiles, the drag that the result list and
// the result tree start.
#pragma once

#include <windows.h>
#include <oleidl.h>

#include <functional>
#include <string>
#include <vector>

#include "app/transfer/com_object.h"

namespace zq::app {

inline constexpr char kOutOfMemoryMessage[] = "Out of memory";

// IDropSource without state. Created with one reference held by the creator.
class TFileDropSource final : public SingleInterfaceObject<IDropSource> {
public:
    // IDropSource
    // Esc cancels; the drag goes on while the left or the right button is
    // held (a drag of the list may run on either) and drops when neither is.
    STDMETHODIMP QueryContinueDrag(BOOL escapePressed, DWORD keyState) noexcept override;
    // The system's cursors for no drop, copy, link and scrolling; for a move
    // or a combination the pointer keeps its shape.
    STDMETHODIMP GiveFeedback(DWORD effect) noexcept override;
};

// The system's modal drag loop, with DoDragDrop's arguments and answer.
using DragLoop = std::function<HRESULT(IDataObject* data, IDropSource* source, DWORD allowedEffects,
                                       DWORD* effect)>;

// Drags `paths` (full paths as stored, in the view's order) out of the
// program: copy, move and link allowed, the target chooses and does the
// work. Shows "Out of memory" when the loop or the objects cannot get
// memory; any other outcome, a cancelled drag included, passes silently.
// Answers the loop's result. `loop` is DoDragDrop unless a test runs its own.
HRESULT DragFiles(const std::vector<std::string>& paths, const DragLoop& loop = ::DoDragDrop);

}  // namespace zq::app
