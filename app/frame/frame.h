// The results window's own frame: twelve pictures that act as title bar and
// sizing borders, where they lie as the window is resized, which one is on
// top at a point, and the hit test built on that.
#pragma once

#include <windows.h>

#include <array>
#include <string_view>

#include "ui/form.h"

namespace zq::app {

// The window as designed; pieces keep their distances to the edges they are
// anchored to.
inline constexpr int kFrameDesignWidth = 363;
inline constexpr int kFrameDesignHeight = 380;
inline constexpr int kMinimumWidth = 371;
inline constexpr int kSnapDistance = 30;

struct FramePiece {
    std::string_view name;
    ui::Bounds design;
    unsigned anchors;
    bool stretched;
    int hitTest;  // what dragging the piece does
};

// In resource order (ZQ_IDR_FRAME_FIRST + index).
inline constexpr std::array<FramePiece, 12> kFramePieces{{
    {"up_left", {0, 0, 167, 21}, ui::kAnchorLeft | ui::kAnchorTop, false, HTCAPTION},
    {"up_tile", {167, 0, 100, 21}, ui::kAnchorLeft | ui::kAnchorTop | ui::kAnchorRight, true, HTCAPTION},
    {"up_right", {258, 0, 105, 21}, ui::kAnchorTop | ui::kAnchorRight, false, HTCAPTION},
    {"left_up", {0, 21, 6, 36}, ui::kAnchorLeft | ui::kAnchorTop, false, HTLEFT},
    {"left_tile", {0, 57, 6, 284}, ui::kAnchorLeft | ui::kAnchorTop | ui::kAnchorBottom, true, HTLEFT},
    {"left_down", {0, 341, 6, 39}, ui::kAnchorLeft | ui::kAnchorBottom, false, HTLEFT},
    {"right_up", {357, 21, 6, 37}, ui::kAnchorTop | ui::kAnchorRight, false, HTRIGHT},
    {"right_tile", {357, 58, 6, 298}, ui::kAnchorTop | ui::kAnchorRight | ui::kAnchorBottom, true, HTRIGHT},
    {"right_down", {357, 356, 6, 24}, ui::kAnchorRight | ui::kAnchorBottom, false, HTRIGHT},
    {"down_left", {0, 374, 28, 6}, ui::kAnchorLeft | ui::kAnchorBottom, false, HTBOTTOMLEFT},
    {"down_tile", {28, 374, 317, 6}, ui::kAnchorLeft | ui::kAnchorRight | ui::kAnchorBottom, true, HTBOTTOM},
    {"down_right", {345, 374, 26, 6}, ui::kAnchorRight | ui::kAnchorBottom, false, HTBOTTOMRIGHT},
}};

// Indexes into kFramePieces, bottom of the stack first.
inline constexpr std::array<int, 12> kFrameStacking{2, 0, 9, 3, 6, 1, 11, 10, 5, 4, 8, 7};

// Where a piece lies in a window of `width` x `height` pixels laid out for
// `dpi` (the pieces keep their designed distances, scaled).
ui::Bounds PieceBounds(const FramePiece& piece, int width, int height, ui::Dpi dpi = {});
// The topmost piece at a window point (-1: none).
int FramePieceAt(POINT p, int width, int height, ui::Dpi dpi = {});

// The hit test after the platform said "client": `over` answers whether the
// point is over the named control (IsOverControl).
template <typename Over>
int FrameHitTest(POINT p, int width, Over&& over, ui::Dpi dpi = {}) {
    int answer = HTCLIENT;
    if (over("up_left") || over("up_tile") || over("up_right")) answer = HTCAPTION;
    if (over("left_up") || over("left_down") || over("left_tile")) answer = HTLEFT;
    if (over("right_up") || over("right_down") || over("right_tile")) answer = HTRIGHT;
    if (over("down_tile")) answer = HTBOTTOM;
    if (over("down_left")) answer = HTBOTTOMLEFT;
    if (over("down_right")) answer = HTBOTTOMRIGHT;
    if (p.y < dpi.Scale(4)) {
        answer = HTTOP;
        if (p.x < dpi.Scale(5)) answer = HTTOPLEFT;
        if (p.x > width - dpi.Scale(5)) answer = HTTOPRIGHT;
    }
    return answer;
}

// `window` moved so that each edge closer than `distance` to the same edge of
// `workArea` lies on it.
RECT SnapToWorkArea(const RECT& window, const RECT& workArea, int distance = kSnapDistance);

}  // namespace zq::app
