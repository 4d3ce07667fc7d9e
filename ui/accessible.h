// What screen readers and other accessibility clients learn about windows we
// draw ourselves: an owner-drawn list that keeps no strings, picture buttons,
// painted labels and tool bars. The system's standard object of a window
// knows its place, its parent and its frame, but nothing of what we paint,
// so a window answers WM_GETOBJECT with an object of ours that asks a model
// for the painted parts and leaves everything else to the standard object.
#pragma once

#include <windows.h>

#include <oleacc.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/handles.h"

namespace zq::ui {

// Answers for one window's accessible object. Child 0 is the window itself,
// 1..ChildCount() its parts (list items, tool bar buttons), which are plain
// elements without objects of their own. An empty answer leaves the
// question to the window's standard object (for child 0) or says the part
// has no such property (for the others).
class AccessibleModel {
public:
    virtual ~AccessibleModel() = default;
    virtual int AccChildCount() { return 0; }
    virtual std::optional<std::string> AccName(int /*child*/) { return std::nullopt; }
    virtual std::optional<std::string> AccDescription(int /*child*/) { return std::nullopt; }
    virtual std::optional<std::string> AccValue(int /*child*/) { return std::nullopt; }
    virtual std::optional<long> AccRole(int /*child*/) { return std::nullopt; }
    virtual std::optional<long> AccState(int /*child*/) { return std::nullopt; }
    // In screen pixels.
    virtual std::optional<RECT> AccLocation(int /*child*/) { return std::nullopt; }
    virtual std::optional<std::string> AccDefaultAction(int /*child*/) { return std::nullopt; }
    // The key that does the part's action from anywhere in its window
    // ("Ctrl+P").
    virtual std::optional<std::string> AccKeyboardShortcut(int /*child*/) { return std::nullopt; }
    // True when the action was carried out.
    virtual bool AccDoDefaultAction(int /*child*/) { return false; }
    // The part with the keyboard focus: 0 the window itself, -1 none of
    // ours (the focus is elsewhere).
    virtual std::optional<int> AccFocus() { return std::nullopt; }
    // The selected parts, in order.
    virtual std::optional<std::vector<int>> AccSelection() { return std::nullopt; }
    // The part at a screen point (0: the window but none of its parts).
    virtual std::optional<int> AccChildAt(POINT /*screen*/) { return std::nullopt; }
    // accSelect's SELFLAG_* on a part; true when done.
    virtual bool AccSelect(int /*child*/, long /*flags*/) { return false; }
};

// The accessible object of one window, made when a client first asks and
// handed out as often as asked. Clients may keep it after the window is
// gone: the window cuts the link to its model then (Disconnect), and from
// that moment every question is answered CO_E_OBJNOTCONNECTED.
class AccessibleLink {
public:
    explicit AccessibleLink(AccessibleModel& model) : model_(model) {}
    ~AccessibleLink() { Disconnect(); }
    AccessibleLink(const AccessibleLink&) = delete;
    AccessibleLink& operator=(const AccessibleLink&) = delete;

    // Feeds a message of `wnd`: answers WM_GETOBJECT for the client area
    // (true, with the answer in `result`) and disconnects on WM_NCDESTROY.
    bool OnMessage(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    void Disconnect();
    // Whether a client has asked for the object since the last Disconnect.
    bool Handed() const { return static_cast<bool>(object_); }

private:
    AccessibleModel& model_;
    ComPtr<IAccessible> object_;
    HWND wnd_ = nullptr;
};

// Tells accessibility clients about a change to part `child` (0: the
// window) of `wnd`'s client object: EVENT_OBJECT_FOCUS, _SELECTION,
// _REORDER, _NAMECHANGE...
void NotifyAccessible(DWORD event, HWND wnd, int child = 0);

// For models whose parts are rectangles of their window's client area (list
// items, tool bar buttons): a part's rectangle on the screen, and a point of
// the screen in client coordinates, nullopt outside the client area (over a
// scroll bar, or beside the window).
RECT PartOnScreen(HWND wnd, RECT client);
std::optional<POINT> PointInClient(HWND wnd, POINT screen);

}  // namespace zq::ui
