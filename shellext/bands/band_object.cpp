/*
 * Puts a search box form into the shell by answering the shell's COM calls with calls on one
 * TBandForm and turning the form's callbacks into calls on the shell. SetSite does the building:
 * it gathers the site's interfaces, then creates the form as a child of the site's window. Before
 * that, and after CloseDW or the loss of the site, the methods still answer, with a null window,
 * default sizes or no action. DropSite is the shared teardown for a new site, a null site and the
 * destructor.
 */
#include "shellext/bands/band_object.h"

#include "shellext/bands/band_form.h"
#include "messaging/channels.h"
#include "platform/data_places.h"
#include "platform/win32/handles.h"
#include "shellext/common/com_server.h"

#include <commctrl.h>
#include <exdisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <memory>
#include <utility>

namespace zq::shellext {

namespace {

class BandObject : public ComObject<BandObject, IDeskBand, IObjectWithSite, IInputObject, IPersistStream> {
public:
    BandObject(const BandDesign& design, const CLSID& clsid) : design_(design), clsid_(clsid) {}
    ~BandObject() override { DropSite(); }

    // QueryInterface can be asked for a base interface by its own id, so IOleWindow,
    // IDockingWindow and IPersist need rows beside the interfaces derived from them. The table is
    // static because the returned span only points at it.
    static std::span<const InterfaceEntry<BandObject>> Interfaces() {
        static const InterfaceEntry<BandObject> table[] = {
            Answers<BandObject, IOleWindow>(IID_IOleWindow),
            Answers<BandObject, IDockingWindow>(IID_IDockingWindow),
            Answers<BandObject, IDeskBand>(IID_IDeskBand),
            Answers<BandObject, IObjectWithSite>(IID_IObjectWithSite),
            Answers<BandObject, IInputObject>(IID_IInputObject),
            Answers<BandObject, IPersist>(IID_IPersist),
            Answers<BandObject, IPersistStream>(IID_IPersistStream),
        };
        return table;
    }

    // IOleWindow: the band's window.
    STDMETHODIMP GetWindow(HWND* wnd) noexcept override {
        if (!wnd) return E_POINTER;
        *wnd = form_ ? form_->Handle() : nullptr;
        return *wnd ? S_OK : E_FAIL;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) noexcept override { return E_NOTIMPL; }

    // IDockingWindow: shown, hidden, closed by the host.
    STDMETHODIMP ShowDW(BOOL show) noexcept override {
        return Guarded([&] {
            if (form_) form_->ShowBand(show != FALSE);
            return S_OK;
        });
    }
    STDMETHODIMP CloseDW(DWORD) noexcept override {
        return Guarded([&] {
            // Only the form goes here; the site and its interfaces stay until DropSite, and the
            // next SetSite with a site builds a new form.
            if (form_) form_->Hide();
            form_.reset();
            return S_OK;
        });
    }
    STDMETHODIMP ResizeBorderDW(LPCRECT, IUnknown*, BOOL) noexcept override { return E_NOTIMPL; }

    // IDeskBand: sizes from the band's constraints; no title.
    STDMETHODIMP GetBandInfo(DWORD bandId, DWORD, DESKBANDINFO* info) noexcept override {
        if (!info) return E_INVALIDARG;
        return Guarded([&] {
            // Kept as BandId's fallback for when the rebar search finds nothing.
            bandId_ = bandId;
            // Without a form these are the unscaled defaults: at least 200 by 22, no maximum
            // width, 22 high.
            BandConstraints c = form_ ? form_->Constraints() : BandConstraints{};
            if (info->dwMask & DBIM_MINSIZE) info->ptMinSize = {c.minWidth, c.minHeight};
            if (info->dwMask & DBIM_MAXSIZE) info->ptMaxSize = {c.maxWidth, c.maxHeight};
            if (info->dwMask & DBIM_INTEGRAL) info->ptIntegral = {1, 1};
            if (info->dwMask & DBIM_ACTUAL) {
                const SIZE actual = form_ ? form_->ActualSize() : SIZE{design_.formWidth, kBandHeight};
                info->ptActual = {actual.cx, actual.cy};
            }
            if (info->dwMask & DBIM_MODEFLAGS) info->dwModeFlags = DBIMF_NORMAL;
            // A bit cleared in the mask tells the shell that the band doesn't supply that item. A
            // request for DBIM_MINSIZE and DBIM_TITLE comes back with DBIM_MINSIZE alone, so no
            // title is drawn.
            info->dwMask &= ~static_cast<DWORD>(DBIM_TITLE | DBIM_BKCOLOR);
            return S_OK;
        });
    }

    // IObjectWithSite: the shell hands the band its site (null: taken away).
    STDMETHODIMP SetSite(IUnknown* site) noexcept override {
        return Guarded([&]() -> HRESULT {
            // The old form goes first even when another site follows, since its parent window
            // belongs to the old site. A null site needs nothing more.
            DropSite();
            if (!site) return S_OK;
            site->AddRef();
            site_ = win32::ComPtr<IUnknown>(site);
            HWND parent = nullptr;
            win32::ComPtr<IOleWindow> window;
            if (FAILED(site->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(window.Put()))) ||
                FAILED(window->GetWindow(&parent)) || !parent) {
                return E_FAIL;
            }
            // These two interfaces are optional: the results aren't checked, and the callbacks in
            // Host test the pointers before use.
            site->QueryInterface(IID_IInputObjectSite, reinterpret_cast<void**>(inputSite_.Put()));
            site->QueryInterface(IID_IBandSite, reinterpret_cast<void**>(bandSite_.Put()));
            // Only a design that sends the folder needs the Explorer window; for the others
            // browser_ stays null and locationUrl answers an empty string.
            if (design_.sendsFolder) {
                win32::ComPtr<IServiceProvider> services;
                if (SUCCEEDED(site->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(services.Put())))) {
                    services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2,
                                           reinterpret_cast<void**>(browser_.Put()));
                }
            }
            // Made after the interfaces are fetched, so that a callback during Create already
            // finds them.
            form_ = std::make_unique<TBandForm>(design_, parent, Host());
            if (!form_->Create()) {
                form_.reset();
                return E_FAIL;
            }
            return S_OK;
        });
    }
    STDMETHODIMP GetSite(REFIID riid, void** out) noexcept override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return site_ ? site_->QueryInterface(riid, out) : E_FAIL;
    }

    // IInputObject: the keyboard focus and the keys while the band has it.
    STDMETHODIMP UIActivateIO(BOOL activate, MSG*) noexcept override {
        return Guarded([&] {
            if (activate && form_) form_->FocusQueryBox();
            return S_OK;
        });
    }
    STDMETHODIMP HasFocusIO() noexcept override { return form_ && form_->HasFocus() ? S_OK : S_FALSE; }
    STDMETHODIMP TranslateAcceleratorIO(MSG* msg) noexcept override {
        if (!msg) return E_INVALIDARG;
        // S_FALSE leaves the key to the shell, which then handles it in its usual way.
        return Guarded([&] { return form_ && form_->TranslateKey(*msg) ? S_OK : S_FALSE; }, S_FALSE);
    }

    // IPersistStream: the band keeps nothing in the shell's stream.
    STDMETHODIMP GetClassID(CLSID* clsid) noexcept override {
        if (!clsid) return E_POINTER;
        *clsid = clsid_;
        return S_OK;
    }
    STDMETHODIMP IsDirty() noexcept override { return S_FALSE; }
    STDMETHODIMP Load(IStream*) noexcept override { return S_OK; }
    STDMETHODIMP Save(IStream*, BOOL) noexcept override { return S_OK; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) noexcept override {
        if (!size) return E_POINTER;
        // Zero matches Save, which writes nothing.
        size->QuadPart = 0;
        return S_OK;
    }

private:
    // The callbacks hold a plain `this` without a reference: this object owns the form, and a
    // counted reference would form a cycle that keeps both alive.
    BandHost Host() {
        BandHost host;
        host.locationUrl = [this] {
            std::wstring url;
            BSTR text = nullptr;
            if (browser_ && SUCCEEDED(browser_->get_LocationURL(&text)) && text) url = text;
            // The caller owns the BSTR, so it is freed once its text has been copied into url.
            if (text) SysFreeString(text);
            return url;
        };
        host.focusChanged = [this](bool focused) {
            // IUnknown is a base of several of the interfaces here, so the cast picks one path to
            // it.
            if (inputSite_) inputSite_->OnFocusChangeIS(static_cast<IInputObject*>(this), focused);
        };
        host.constraintsChanged = [this] {
            win32::ComPtr<IOleCommandTarget> target;
            if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(target.Put())))) {
                // Makes the host call GetBandInfo again, which is where it picks up the new
                // constraints.
                target->Exec(&CGID_DeskBand, DBID_BANDINFOCHANGED, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr);
            }
        };
        host.setBandState = [this](DWORD mask, DWORD state) {
            if (bandSite_) bandSite_->SetBandState(BandId(), mask, state);
        };
        // The user's own options, where the program keeps them.
        const std::string folder = platform::UserDataPlaces().local;
        // Without a known folder the name would be relative to the current directory, so the
        // choice stays off. The file is read once per form; a later change counts from the next
        // SetSite.
        host.asYouType = !folder.empty() && AsYouTypeChosen(folder + "options.ini");
        return host;
    }

    // This band in the host's rebar (the band whose child is our form), or
    // the id the site gave in GetBandInfo; -1 when neither is known.
    DWORD BandId() const {
        HWND rebar = form_ ? GetParent(form_->Handle()) : nullptr;
        const int count = rebar ? static_cast<int>(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0)) : 0;
        for (int i = 0; i < count; ++i) {
            REBARBANDINFOW info{};
            // The size stops before the members that later Windows versions added, so that older
            // common controls accept the structure too.
            info.cbSize = offsetof(REBARBANDINFOW, rcChevronLocation);
            info.fMask = RBBIM_CHILD | RBBIM_ID;
            if (SendMessageW(rebar, RB_GETBANDINFOW, i, reinterpret_cast<LPARAM>(&info)) &&
                info.hwndChild == form_->Handle()) {
                return info.wID;
            }
        }
        return bandId_;
    }

    // The form goes first because its callbacks read the pointers released below. While it is
    // being destroyed form_ is already null, so BandId then answers bandId_. A second call finds
    // everything empty and does nothing.
    void DropSite() {
        form_.reset();
        browser_.Reset();
        bandSite_.Reset();
        inputSite_.Reset();
        site_.Reset();
    }

    // Held by reference, so the design passed to CreateBand must outlive the band; the class id is
    // copied.
    const BandDesign& design_;
    const CLSID clsid_;
    win32::ComPtr<IUnknown> site_;
    win32::ComPtr<IInputObjectSite> inputSite_;
    win32::ComPtr<IBandSite> bandSite_;
    win32::ComPtr<IWebBrowser2> browser_;
    DWORD bandId_ = static_cast<DWORD>(-1);
    std::unique_ptr<TBandForm> form_;
};

}  // namespace

HRESULT CreateBand(const BandDesign& design, const CLSID& clsid, REFIID riid, void** out) {
    return CreateAndQuery<BandObject>(riid, out, design, clsid);
}

}  // namespace zq::shellext
