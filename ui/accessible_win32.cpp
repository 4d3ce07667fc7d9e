/*
 * Answers WM_GETOBJECT with a COM object that passes accessibility questions to the window's model
 * and, for the window itself, falls back to the system's standard object. AccessibleLink makes
 * that object on the first request, keeps a reference to it and lets LresultFromObject hand it to
 * clients. A client may hold the object longer than the window lives, so the link clears the
 * object's model pointer on WM_NCDESTROY, and again from its own destructor, before it drops its
 * reference. Calls into the model run inside Guarded, which turns exceptions into HRESULTs. The
 * free functions at the end send change events and convert between client and screen coordinates.
 */
#include "ui/accessible.h"

#include <new>
#include <utility>

#include "ui/accessible_events.h"

#include "platform/failure_log.h"
#include "platform/win32/wide.h"

namespace zq::ui {
namespace {

// Runs a COM method's body so that no exception leaves it.
template <typename Body>
HRESULT Guarded(Body&& body) noexcept {
    // The COM methods that use this are noexcept, so an exception that got past it would end the
    // process.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        // Running out of memory has an HRESULT of its own and is not logged; whatever else is
        // thrown is logged and becomes E_FAIL.
        return E_OUTOFMEMORY;
    } catch (...) {
        platform::LogSwallowedFailure("accessibility request");
        return E_FAIL;
    }
}

// The caller owns the string. Empty text still gives a valid, non-null BSTR, so null means only
// that the allocation failed; Text relies on that. The text ends at its first NUL, because it is
// passed as a C string.
BSTR MakeBstr(const std::string& text) { return SysAllocString(platform::Widen(text).c_str()); }

// Overwrites `out` without freeing what it held, which suits the uninitialised VARIANTs a client
// passes in but not one that owns a string or an object.
void SetChild(VARIANT* out, int child) {
    VariantInit(out);
    out->vt = VT_I4;
    out->lVal = child;
}

// IUnknown for an object of one interface: counted references (the object
// starts with one) and QueryInterface for that interface and `Bases`.
template <typename Interface, typename... Bases>
class Counted : public Interface {
public:
    Counted() = default;
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    // Virtual because Release deletes through this base, while the object is a ChildEnum or an
    // AccessibleObject.
    virtual ~Counted() = default;

    STDMETHODIMP QueryInterface(REFIID riid, void** out) noexcept override {
        if (!out) return E_POINTER;
        // `Bases` names the interfaces that `Interface` derives from, so one pointer serves for
        // them all: for AccessibleObject that is IDispatch beneath IAccessible. With no bases the
        // fold is false.
        if (riid == IID_IUnknown || riid == __uuidof(Interface) || ((riid == __uuidof(Bases)) || ...)) {
            *out = static_cast<Interface*>(this);
            // The pointer handed out carries a reference of its own, which the receiver must
            // release.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    STDMETHODIMP_(ULONG) Release() noexcept override {
        // The count is kept in a local because refs_ is gone once the object has deleted itself.
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

private:
    LONG refs_ = 1;
};

// A list of child ids for accSelection when more than one part is selected.
class ChildEnum final : public Counted<IEnumVARIANT> {
public:
    // `next` lets Clone start the copy at the position this enumerator has reached.
    explicit ChildEnum(std::vector<int> children, size_t next = 0) : children_(std::move(children)), next_(next) {}

    STDMETHODIMP Next(ULONG count, VARIANT* out, ULONG* fetched) noexcept override {
        if (!out) return E_POINTER;
        ULONG n = 0;
        // With ids {2, 5, 7} and next_ at 1, a request for 3 writes 5 and 7, reports 2 fetched and
        // returns S_FALSE. S_OK means that the full count was delivered.
        for (; n < count && next_ < children_.size(); ++n) SetChild(&out[n], children_[next_++]);
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) noexcept override {
        // next_ never passes the end, so this cannot wrap. Comparing with what is left, instead of
        // adding first, keeps a huge count from overflowing: with 2 left, Skip(5) moves to the end
        // and returns S_FALSE.
        const size_t left = children_.size() - next_;
        next_ += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() noexcept override {
        next_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumVARIANT** out) noexcept override {
        if (!out) return E_POINTER;
        // The clone gets its own copy of the list, and that copy as well as the object itself can
        // throw bad_alloc.
        return Guarded([&] {
            *out = new ChildEnum(children_, next_);
            return S_OK;
        });
    }

private:
    std::vector<int> children_;
    size_t next_;
};

// The object: questions about child 0 go to the model first and then to the
// window's standard object; questions about the parts go to the model alone.
class AccessibleObject final : public Counted<IAccessible, IDispatch> {
public:
    AccessibleObject(HWND wnd, AccessibleModel& model) : model_(&model) {
        // The result is not looked at. standard_ may be empty afterwards, which is why every
        // fallback tests it before use.
        CreateStdAccessibleObject(wnd, OBJID_CLIENT, __uuidof(IAccessible), standard_.PutVoid());
    }
    ~AccessibleObject() override { Disconnect(); }

    // The window is going: from now on nothing is asked of the model.
    void Disconnect() noexcept {
        // Also run by the destructor, by which time the link has usually called it already; a
        // second call finds nothing left to clear.
        model_ = nullptr;
        standard_.Reset();
    }

    // IDispatch: clients use the IAccessible methods directly.
    STDMETHODIMP GetTypeInfoCount(UINT* count) noexcept override {
        // No type information is offered, in keeping with the E_NOTIMPL of GetTypeInfo,
        // GetIDsOfNames and Invoke below.
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) noexcept override {
        return E_NOTIMPL;
    }

    // IAccessible. Every method takes a child id (VT_I4; 0 the window) and
    // answers E_INVALIDARG for one that is not there.
    STDMETHODIMP get_accParent(IDispatch** parent) noexcept override {
        if (!parent) return E_POINTER;
        *parent = nullptr;
        // The model has no say about the parent. Its pointer only tells whether the window is
        // still there.
        if (!model_) return CO_E_OBJNOTCONNECTED;
        return standard_ ? standard_->get_accParent(parent) : S_FALSE;
    }
    STDMETHODIMP get_accChildCount(long* count) noexcept override {
        if (!count) return E_POINTER;
        *count = 0;
        return Guarded([&] {
            if (!model_) return CO_E_OBJNOTCONNECTED;
            *count = model_->AccChildCount();
            return S_OK;
        });
    }
    STDMETHODIMP get_accChild(VARIANT child, IDispatch** out) noexcept override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Guarded([&]() -> HRESULT {
            int id = 0;
            // Check has to come before any use of model_, here and in the other methods that take
            // a child id: it is what catches an object that has been disconnected.
            if (HRESULT hr = Check(child, id); FAILED(hr)) return hr;
            // The parts are plain elements, reached through this object.
            if (id != CHILDID_SELF) return S_FALSE;
            return standard_ ? standard_->get_accChild(child, out) : S_FALSE;
        });
    }
    STDMETHODIMP get_accName(VARIANT child, BSTR* out) noexcept override {
        // The text properties differ only in two member pointers: the model's question, asked
        // first, and the standard object's method, used for the window when the model has no
        // answer.
        return Text(child, out, &AccessibleModel::AccName, &IAccessible::get_accName);
    }
    STDMETHODIMP get_accValue(VARIANT child, BSTR* out) noexcept override {
        return Text(child, out, &AccessibleModel::AccValue, &IAccessible::get_accValue);
    }
    STDMETHODIMP get_accDescription(VARIANT child, BSTR* out) noexcept override {
        return Text(child, out, &AccessibleModel::AccDescription, &IAccessible::get_accDescription);
    }
    STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* out) noexcept override {
        return Text(child, out, &AccessibleModel::AccDefaultAction, &IAccessible::get_accDefaultAction);
    }
    STDMETHODIMP get_accHelp(VARIANT child, BSTR* out) noexcept override {
        // The model has no question about help, so the null sends Text straight to the standard
        // object for the window, and to S_FALSE for a part.
        return Text(child, out, nullptr, &IAccessible::get_accHelp);
    }
    STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* out) noexcept override {
        return Text(child, out, &AccessibleModel::AccKeyboardShortcut, &IAccessible::get_accKeyboardShortcut);
    }
    STDMETHODIMP get_accRole(VARIANT child, VARIANT* out) noexcept override {
        return Number(child, out, &AccessibleModel::AccRole, &IAccessible::get_accRole);
    }
    STDMETHODIMP get_accState(VARIANT child, VARIANT* out) noexcept override {
        return Number(child, out, &AccessibleModel::AccState, &IAccessible::get_accState);
    }
    STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, long* topic) noexcept override {
        // Cleared before Check, so that a refused child id leaves no stale values behind.
        if (file) *file = nullptr;
        if (topic) *topic = 0;
        return Guarded([&]() -> HRESULT {
            int id = 0;
            if (HRESULT hr = Check(child, id); FAILED(hr)) return hr;
            if (id == CHILDID_SELF && standard_) return standard_->get_accHelpTopic(file, child, topic);
            return S_FALSE;
        });
    }
    STDMETHODIMP get_accFocus(VARIANT* out) noexcept override {
        if (!out) return E_POINTER;
        VariantInit(out);
        return Guarded([&]() -> HRESULT {
            if (!model_) return CO_E_OBJNOTCONNECTED;
            const std::optional<int> focus = model_->AccFocus();
            // No answer and -1 differ: nullopt asks the standard object, while -1 states that the
            // focus is elsewhere and ends the matter. An answer of 3 comes back as VT_I4 with 3,
            // and 0 as the window itself.
            if (!focus) return standard_ ? standard_->get_accFocus(out) : S_FALSE;
            if (*focus < 0) return S_FALSE;  // VT_EMPTY: not here
            SetChild(out, *focus);
            return S_OK;
        });
    }
    STDMETHODIMP get_accSelection(VARIANT* out) noexcept override {
        if (!out) return E_POINTER;
        VariantInit(out);
        return Guarded([&]() -> HRESULT {
            if (!model_) return CO_E_OBJNOTCONNECTED;
            std::optional<std::vector<int>> selected = model_->AccSelection();
            if (!selected) return standard_ ? standard_->get_accSelection(out) : S_FALSE;
            // An empty list is an answer, namely that nothing is selected, so the standard object
            // is not asked as it is for nullopt.
            if (selected->empty()) return S_FALSE;
            // A single part goes out as a plain child id; an enumerator is made only for two or
            // more.
            if (selected->size() == 1) {
                SetChild(out, selected->front());
                return S_OK;
            }
            out->vt = VT_UNKNOWN;
            out->punkVal = new ChildEnum(std::move(*selected));
            return S_OK;
        });
    }
    STDMETHODIMP accSelect(long flags, VARIANT child) noexcept override {
        return Guarded([&]() -> HRESULT {
            int id = 0;
            if (HRESULT hr = Check(child, id); FAILED(hr)) return hr;
            // The model is not asked about the window itself, so its AccSelect sees only ids from
            // 1 to the child count.
            if (id == CHILDID_SELF) return standard_ ? standard_->accSelect(flags, child) : S_FALSE;
            return model_->AccSelect(id, flags) ? S_OK : S_FALSE;
        });
    }
    STDMETHODIMP accLocation(long* left, long* top, long* width, long* height, VARIANT child) noexcept override {
        // All four pointers are required and are zeroed first, so a failure or S_FALSE leaves an
        // empty rectangle unless the standard object fills it.
        if (!left || !top || !width || !height) return E_POINTER;
        *left = *top = *width = *height = 0;
        return Guarded([&]() -> HRESULT {
            int id = 0;
            if (HRESULT hr = Check(child, id); FAILED(hr)) return hr;
            // The model gives edges, the client wants a size: {100, 50, 180, 70} becomes left 100,
            // top 50, width 80, height 20.
            const std::optional<RECT> r = model_->AccLocation(id);
            if (!r) {
                if (id == CHILDID_SELF && standard_) return standard_->accLocation(left, top, width, height, child);
                return S_FALSE;
            }
            *left = r->left;
            *top = r->top;
            *width = r->right - r->left;
            *height = r->bottom - r->top;
            return S_OK;
        });
    }
    // Treats the parts as one line from 1 to the child count, whatever their layout: down is the
    // same as next and up the same as previous. Left and right from a part lead nowhere and end in
    // S_FALSE.
    STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* out) noexcept override {
        if (!out) return E_POINTER;
        VariantInit(out);
        return Guarded([&]() -> HRESULT {
            int id = 0;
            if (HRESULT hr = Check(start, id); FAILED(hr)) return hr;
            const int count = model_->AccChildCount();
            // 0 can stand for none because this method itself never navigates to the window.
            int to = 0;  // none
            if (id == CHILDID_SELF) {
                // In a window without parts both directions give 0 and so S_FALSE; the last child
                // is simply the count.
                if (direction == NAVDIR_FIRSTCHILD) to = count > 0 ? 1 : 0;
                else if (direction == NAVDIR_LASTCHILD) to = count;
                else return standard_ ? standard_->accNavigate(direction, start, out) : S_FALSE;
            } else if (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN) {
                // With 3 parts, 2 leads to 3 and 3 leads to none; there is no wrapping round.
                to = id < count ? id + 1 : 0;
            } else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP) {
                // From part 1 this gives 0, which means none and not the window.
                to = id - 1;
            } else if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
                return E_INVALIDARG;  // a part has no parts
            }
            if (to <= 0) return S_FALSE;
            SetChild(out, to);
            return S_OK;
        });
    }
    STDMETHODIMP accHitTest(long x, long y, VARIANT* out) noexcept override {
        if (!out) return E_POINTER;
        VariantInit(out);
        return Guarded([&]() -> HRESULT {
            if (!model_) return CO_E_OBJNOTCONNECTED;
            const std::optional<int> at = model_->AccChildAt(POINT{x, y});
            // An answer of 0 is kept as the window itself; only nullopt leaves the point to the
            // standard object.
            if (!at) return standard_ ? standard_->accHitTest(x, y, out) : S_FALSE;
            SetChild(out, *at);
            return S_OK;
        });
    }
    STDMETHODIMP accDoDefaultAction(VARIANT child) noexcept override {
        return Guarded([&]() -> HRESULT {
            int id = 0;
            if (HRESULT hr = Check(child, id); FAILED(hr)) return hr;
            // False from the model is not final for the window, whose standard object may have an
            // action. A part has no second source and is answered DISP_E_MEMBERNOTFOUND.
            if (model_->AccDoDefaultAction(id)) return S_OK;
            if (id == CHILDID_SELF && standard_) return standard_->accDoDefaultAction(child);
            return DISP_E_MEMBERNOTFOUND;
        });
    }
    STDMETHODIMP put_accName(VARIANT, BSTR) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_accValue(VARIANT, BSTR) noexcept override { return E_NOTIMPL; }

private:
    // `child` as a child id of this object (CO_E_OBJNOTCONNECTED once the
    // window is gone).
    HRESULT Check(const VARIANT& child, int& id) {
        // Tested first, because the range test below calls the model.
        if (!model_) return CO_E_OBJNOTCONNECTED;
        if (child.vt != VT_I4) return E_INVALIDARG;
        // The count is asked anew each time, so an id kept from before a list shrank is refused:
        // with 3 parts, 0 to 3 pass and 4 does not. CHILDID_SELF is 0 and always in range.
        if (child.lVal < 0 || child.lVal > model_->AccChildCount()) return E_INVALIDARG;
        id = static_cast<int>(child.lVal);
        return S_OK;
    }

    using ModelText = std::optional<std::string> (AccessibleModel::*)(int);
    using StandardText = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, BSTR*);
    // Common body of the text properties. The client owns the BSTR it receives, and `out` is null
    // whenever the model gives no text and no fallback fills it.
    HRESULT Text(const VARIANT& child, BSTR* out, ModelText ask, StandardText fallback) noexcept {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Guarded([&]() -> HRESULT {
            int id = 0;
            if (HRESULT hr = Check(child, id); FAILED(hr)) return hr;
            if (ask) {
                // An empty string counts as an answer and goes out as an empty BSTR; only nullopt
                // leads on to the fallback.
                if (const std::optional<std::string> text = (model_->*ask)(id)) {
                    *out = MakeBstr(*text);
                    return *out ? S_OK : E_OUTOFMEMORY;
                }
            }
            if (id == CHILDID_SELF && standard_) return (standard_.Get()->*fallback)(child, out);
            return S_FALSE;
        });
    }

    using ModelNumber = std::optional<long> (AccessibleModel::*)(int);
    using StandardNumber = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, VARIANT*);
    // Works like Text for role and state, except that `ask` must not be null: it is called without
    // a test.
    HRESULT Number(const VARIANT& child, VARIANT* out, ModelNumber ask, StandardNumber fallback) noexcept {
        if (!out) return E_POINTER;
        VariantInit(out);
        return Guarded([&]() -> HRESULT {
            int id = 0;
            if (HRESULT hr = Check(child, id); FAILED(hr)) return hr;
            if (const std::optional<long> n = (model_->*ask)(id)) {
                out->vt = VT_I4;
                out->lVal = *n;
                return S_OK;
            }
            if (id == CHILDID_SELF && standard_) return (standard_.Get()->*fallback)(child, out);
            return S_FALSE;
        });
    }

    AccessibleModel* model_;  // the weak link: cleared when the window goes
    ComPtr<IAccessible> standard_;
};

}  // namespace

bool AccessibleLink::OnMessage(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg == WM_NCDESTROY) {
        // Cuts the link but returns false: the message is only watched, and its normal handling
        // must go on.
        Disconnect();
        return false;
    }
    // lParam carries a 32-bit object id, sign-extended or not.
    if (msg != WM_GETOBJECT || static_cast<LONG>(static_cast<DWORD>(lp)) != OBJID_CLIENT) return false;
    // An object belongs to the window it was made for. When the link meets another handle, the old
    // object is disconnected before a new one is made, so clients of the old one stop reaching the
    // model.
    if (!object_ || wnd_ != wnd) {
        Disconnect();
        object_ = ComPtr<IAccessible>(new (std::nothrow) AccessibleObject(wnd, model_));
        if (!object_) return false;
        wnd_ = wnd;
    }
    // Clients get references of their own, while object_ keeps the link's, so later requests reuse
    // the same object. A failure comes back as a negative HRESULT, hence the sign test below.
    result = LresultFromObject(__uuidof(IAccessible), wp, object_.Get());
    // A failure leaves the question to the standard object.
    return result >= 0;
}

void AccessibleLink::Disconnect() {
    if (!object_) return;
    // The cast holds because OnMessage is the only place that sets object_, and it stores an
    // AccessibleObject. This must precede the Reset: clients with references keep the object
    // alive, and it would go on asking a model that may be gone.
    static_cast<AccessibleObject*>(object_.Get())->Disconnect();
    object_.Reset();
    wnd_ = nullptr;
}

namespace {

AccessibleEventWatch gEventWatch;  // user-interface thread only

}  // namespace

void NotifyAccessible(DWORD event, HWND wnd, int child) {
    // Lets callers report changes before their window exists.
    if (!wnd) return;
    NotifyWinEvent(event, wnd, OBJID_CLIENT, child);
    if (gEventWatch) gEventWatch(event, wnd, child);
}

RECT PartOnScreen(HWND wnd, RECT client) {
    // A RECT is laid out as two POINTs. Passing both in one call also lets the system keep left
    // and right in order for mirrored windows. With the client area at (200, 100), {10, 20, 50,
    // 40} becomes {210, 120, 250, 140}.
    MapWindowPoints(wnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

std::optional<POINT> PointInClient(HWND wnd, POINT screen) {
    ScreenToClient(wnd, &screen);
    RECT area{};
    GetClientRect(wnd, &area);
    // The right and bottom edges are outside: in an area 300 wide, x 299 is in and 300 is not.
    // Should GetClientRect fail, `area` stays empty and no point is inside.
    if (!PtInRect(&area, screen)) return std::nullopt;
    return screen;
}

void WatchAccessibleEvents(AccessibleEventWatch watch) { gEventWatch = std::move(watch); }

}  // namespace zq::ui
