/*
 * Paints the button in layers, back to front: background, edge, picture, caption, arrow and focus
 * mark. Paint derives the whole look from the current pressed, hovered and enabled state, and lays
 * the content out from left to right, each piece moving the start of the next.
 */
#include "ui/flat_button.h"
#include "platform/win32/wide.h"

#include "ui/handles.h"

namespace zq::ui {

FlatButton::FlatButton(Container& parent, Bounds bounds, bool arrow) : ImageButton(parent, bounds), arrow_(arrow) {
    SetMode(PictureMode::Center);
}

void FlatButton::SetCaption(std::string caption) {
    caption_ = std::move(caption);
    Invalidate();
}

void FlatButton::Paint(HDC dc) {
    RECT r{};
    GetClientRect(hwnd_, &r);
    FillRect(dc, &r, BackBrush());
    // Dragging the pointer off while the button is held gives neither edge, so the button looks
    // flat again until the pointer returns.
    const bool down = pressed_ && Hovered();
    if (down) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    else if (Hovered()) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);

    const int shift = down ? 1 : 0;
    const int arrowWidth = arrow_ ? Scale(11) : 0;
    int textLeft = Scale(2) + shift;
    if (const Image* image = CurrentImage()) {
        // The picture as designed, at the display's size.
        const int w = Scale(image->Width()), h = Scale(image->Height());
        // Without a caption the picture is centred in the space the arrow leaves: at 96 dpi, a
        // 16-pixel picture in a 40-pixel button with an arrow starts at (40 - 11 - 16) / 2 = 6.
        // With a caption it starts at 2, and the text follows at 2 + 16 + 3 = 21.
        int x = caption_.empty() ? (r.right - arrowWidth - w) / 2 + shift : textLeft;
        int y = (r.bottom - h) / 2 + shift;
        image->Draw(dc, {x, y, x + w, y + h});
        textLeft = x + w + Scale(3);
    }
    if (!caption_.empty()) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(enabled_ ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        SelectScope font(dc, FontHandle());
        RECT text{textLeft, r.top + shift, r.right, r.bottom + shift};
        const std::wstring caption = platform::Widen(caption_);
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
    if (arrow_) {
        // A 5-pixel-wide down arrow (as designed), centred in the right part.
        const int cx = r.right - arrowWidth / 2 - Scale(1) + shift;
        const int cy = r.bottom / 2 - Scale(1) + shift;
        const int unit = Scale(1);
        HBRUSH text = GetSysColorBrush(enabled_ ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
        // Each row loses one unit at both ends: at 96 dpi the rows are 5, 3 and 1 pixels wide, at
        // 192 dpi 10, 6 and 2, each 2 high.
        for (int row = 0; row < 3; ++row) {
            RECT line{cx + (row - 2) * unit, cy + row * unit, cx + (3 - row) * unit, cy + (row + 1) * unit};
            FillRect(dc, &line, text);
        }
    }
    PaintFocus(dc, r);
}

std::optional<std::string> FlatButton::AccName(int child) {
    if (child == 0 && !caption_.empty()) return caption_;
    return ImageButton::AccName(child);
}

}  // namespace zq::ui
