// A window's client object read the way screen readers read it: through
// AccessibleObjectFromWindow and plain IAccessible calls, in this process or
// across to another one.
#pragma once

#include <windows.h>

#include <oleacc.h>

#include <string>
#include <vector>

#include "platform/win32/wide.h"

namespace zq::test {

// What a client learns of one child (0: the object itself).
struct AccessibleItem {
    long role = 0;
    long state = 0;
    std::string name;
    std::string description;
    std::string value;
    RECT location{};
    HRESULT nameResult = E_FAIL;
};

// Owns one reference to the object.
class AccessibleRef {
public:
    AccessibleRef() = default;
    explicit AccessibleRef(IAccessible* object) : object_(object) {}
    ~AccessibleRef() {
        if (object_) object_->Release();
    }
    AccessibleRef(const AccessibleRef&) = delete;
    AccessibleRef& operator=(const AccessibleRef&) = delete;
    AccessibleRef(AccessibleRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }

    IAccessible* operator->() const { return object_; }
    IAccessible* Get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    IAccessible* object_ = nullptr;
};

inline AccessibleRef ClientObject(HWND wnd) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(wnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object)))) {
        return AccessibleRef();
    }
    return AccessibleRef(object);
}

inline VARIANT ChildId(long child) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = child;
    return v;
}

inline std::string TakeText(BSTR text) {
    if (!text) return {};
    std::string s = platform::Narrow(text);
    SysFreeString(text);
    return s;
}

inline long ChildCount(const AccessibleRef& object) {
    long count = -1;
    if (FAILED(object->get_accChildCount(&count))) return -1;
    return count;
}

inline AccessibleItem ReadChild(const AccessibleRef& object, long child) {
    AccessibleItem item;
    const VARIANT id = ChildId(child);
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(object->get_accRole(id, &v)) && v.vt == VT_I4) item.role = v.lVal;
    VariantClear(&v);
    if (SUCCEEDED(object->get_accState(id, &v)) && v.vt == VT_I4) item.state = v.lVal;
    VariantClear(&v);
    BSTR text = nullptr;
    item.nameResult = object->get_accName(id, &text);
    item.name = TakeText(text);
    text = nullptr;
    if (SUCCEEDED(object->get_accDescription(id, &text))) item.description = TakeText(text);
    text = nullptr;
    if (SUCCEEDED(object->get_accValue(id, &text))) item.value = TakeText(text);
    long x = 0, y = 0, w = 0, h = 0;
    if (SUCCEEDED(object->accLocation(&x, &y, &w, &h, id))) item.location = RECT{x, y, x + w, y + h};
    return item;
}

// The object of a window itself (role 0 when the window has none).
inline AccessibleItem ReadWindow(HWND wnd) {
    const AccessibleRef object = ClientObject(wnd);
    return object ? ReadChild(object, 0) : AccessibleItem{};
}

// Children 1..count.
inline std::vector<AccessibleItem> ReadChildren(const AccessibleRef& object) {
    std::vector<AccessibleItem> items;
    const long count = ChildCount(object);
    for (long i = 1; i <= count; ++i) items.push_back(ReadChild(object, i));
    return items;
}

// The names of the children of a window's object, in order (none when the
// window has no object).
inline std::vector<std::string> ChildNames(HWND wnd) {
    std::vector<std::string> names;
    const AccessibleRef object = ClientObject(wnd);
    if (!object) return names;
    for (const AccessibleItem& i : ReadChildren(object)) names.push_back(i.name);
    return names;
}

// The names of the children that are not off screen.
inline std::vector<std::string> VisibleNames(const std::vector<AccessibleItem>& items) {
    std::vector<std::string> names;
    for (const AccessibleItem& i : items) {
        if (!(i.state & STATE_SYSTEM_OFFSCREEN)) names.push_back(i.name);
    }
    return names;
}

}  // namespace zq::test
