// A flat tool button with a picture: no frame until the pointer is over it
// (raised) or it is pressed (sunk), like the buttons of a tool bar. With an
// arrow it is a drop-down button: the picture on the left and a small arrow
// on the right. With a caption the picture sits on the left and the caption
// after it.
#pragma once

#include "ui/controls.h"

namespace zq::ui {

class FlatButton : public ImageButton {
public:
    FlatButton(Container& parent, Bounds bounds, bool arrow = false);
    void SetCaption(std::string caption);
    const std::string& Caption() const { return caption_; }

protected:
    void Paint(HDC dc) override;
    std::optional<std::string> AccName(int child) override;  // the caption, else the hint

private:
    bool arrow_;
    std::string caption_;
};

}  // namespace zq::ui
