/*
 * Computes frame geometry without touching a window: PieceBounds() lays out one piece for a given
 * size, FramePieceAt() asks it about piece after piece to find the one at a point, and
 * SnapToWorkArea() separately shifts a rectangle without resizing it.
 */
#include "app/frame/frame.h"

#include <cstdlib>

namespace zq::app {

ui::Bounds PieceBounds(const FramePiece& piece, int width, int height, ui::Dpi dpi) {
    const int dx = width - dpi.Scale(kFrameDesignWidth);
    const int dy = height - dpi.Scale(kFrameDesignHeight);
    ui::Bounds b = dpi.Scale(piece.design);
    const unsigned a = piece.anchors;
    // Anchored to both sides a piece grows, to the right alone it moves. At design scale and width
    // 463, dx is 100: up_tile widens from 100 to 200, up_right moves from 258 to 358.
    if ((a & ui::kAnchorLeft) && (a & ui::kAnchorRight)) b.width += dx;
    else if (a & ui::kAnchorRight) b.left += dx;
    if ((a & ui::kAnchorTop) && (a & ui::kAnchorBottom)) b.height += dy;
    else if (a & ui::kAnchorBottom) b.top += dy;
    // A stretched piece would go negative once the window is narrower than its fixed neighbours
    // allow.
    if (b.width < 0) b.width = 0;
    if (b.height < 0) b.height = 0;
    return b;
}

int FramePieceAt(POINT p, int width, int height, ui::Dpi dpi) {
    // Backwards through the painting order, so the piece painted last answers first where two
    // overlap.
    for (auto it = kFrameStacking.rbegin(); it != kFrameStacking.rend(); ++it) {
        ui::Bounds b = PieceBounds(kFramePieces[static_cast<size_t>(*it)], width, height, dpi);
        if (p.x >= b.left && p.x < b.Right() && p.y >= b.top && p.y < b.Bottom()) return *it;
    }
    return -1;
}

RECT SnapToWorkArea(const RECT& window, const RECT& workArea, int distance) {
    RECT r = window;
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The left edge is tried first and wins if both are near. With a work area of 0 to 1920, a
    // window 371 wide at 1540 ends at 1911, 9 short, and moves to 1549.
    if (std::abs(r.left - workArea.left) < distance) r.left = workArea.left;
    else if (std::abs(r.right - workArea.right) < distance) r.left = workArea.right - w;
    if (std::abs(r.top - workArea.top) < distance) r.top = workArea.top;
    else if (std::abs(r.bottom - workArea.bottom) < distance) r.top = workArea.bottom - h;
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

}  // namespace zq::app
