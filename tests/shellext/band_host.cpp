/*
 * Runs one band on a thread of its own, which creates the windows, the site and the band, pumps
 * messages until WM_QUIT, and then takes it all down. The constructor blocks on an event until
 * creation has succeeded or failed, so the window handles and the result are settled when the
 * caller reads them. Later calls cross over in two ways: Run sends a message and waits for its
 * work, while typed input and Flush are posted and handled in turn by the loop. What the band
 * reports collects in the site under a mutex.
 */
#include "tests/shellext/band_host.h"

#include "ui/dpi.h"

#include "tests/shellext/fake_browser.h"

#include <commctrl.h>
#include <shlguid.h>
#include <shlobj.h>

#include <mutex>
#include <thread>

namespace zq::test {

namespace {
constexpr UINT kRunMessage = WM_APP + 1;
constexpr UINT kFlushMessage = WM_APP + 2;
// Bounds the waits on events and on the thread, so a band that hangs holds the test for a minute
// and not forever.
constexpr DWORD kWaitMs = 60000;

LRESULT CALLBACK HostProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kRunMessage) {
        (*reinterpret_cast<const std::function<void()>*>(lp))();
        return 0;
    }
    if (msg == kFlushMessage) {
        SetEvent(reinterpret_cast<HANDLE>(lp));
        return 0;
    }
    if (msg == WM_SIZE) {
        // The rebar has CCS_NORESIZE and doesn't follow its parent by itself. The first WM_SIZE
        // can come while the host window is being created, before there is a rebar to find.
        if (HWND rebar = FindWindowExW(wnd, nullptr, REBARCLASSNAMEW, nullptr)) {
            MoveWindow(rebar, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        }
    }
    return DefWindowProcW(wnd, msg, wp, lp);
}
}  // namespace

// The shell's side of the band: what the band may ask of its site.
class BandHost::Site : public IOleWindow,
                       public IInputObjectSite,
                       public IServiceProvider,
                       public IBandSite,
                       public IOleCommandTarget {
public:
    Site(HWND rebar, std::wstring url) : rebar_(rebar), browser_(std::move(url)) {}
    virtual ~Site() = default;

    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Each of the five bases brings its own IUnknown. COM identity needs the same pointer for
        // every IUnknown query, so the IOleWindow base is fixed as the one.
        if (riid == IID_IUnknown || riid == IID_IOleWindow) *out = static_cast<IOleWindow*>(this);
        else if (riid == IID_IInputObjectSite) *out = static_cast<IInputObjectSite*>(this);
        else if (riid == IID_IServiceProvider) *out = static_cast<IServiceProvider*>(this);
        else if (riid == IID_IBandSite) *out = static_cast<IBandSite*>(this);
        else if (riid == IID_IOleCommandTarget) *out = static_cast<IOleCommandTarget*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // Owned by the host; the counts only have to balance.
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    // Reaching zero deletes nothing; ThreadMain deletes the site once the band has let go of it.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs_)); }

    STDMETHODIMP GetWindow(HWND* wnd) override {
        *wnd = rebar_;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    STDMETHODIMP OnFocusChangeIS(IUnknown*, BOOL) override {
        std::lock_guard<std::mutex> hold(lock);
        ++focusChanges;
        return S_OK;
    }

    STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** out) override {
        if (service == SID_SWebBrowserApp) return browser_.QueryInterface(riid, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }

    STDMETHODIMP AddBand(IUnknown*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumBands(UINT, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryBand(DWORD, IDeskBand**, DWORD*, LPWSTR, int) override { return E_NOTIMPL; }
    // Only records the request; the rebar stays as it is. A test that wants the band really shown
    // or hidden calls BandHost::Show afterwards.
    STDMETHODIMP SetBandState(DWORD id, DWORD mask, DWORD state) override {
        std::lock_guard<std::mutex> hold(lock);
        states.push_back({id, mask, state});
        return S_OK;
    }
    STDMETHODIMP RemoveBand(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetBandObject(DWORD, REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP SetBandSiteInfo(const BANDSITEINFO*) override { return E_NOTIMPL; }
    STDMETHODIMP GetBandSiteInfo(BANDSITEINFO*) override { return E_NOTIMPL; }

    STDMETHODIMP QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override { return E_NOTIMPL; }
    STDMETHODIMP Exec(const GUID* group, DWORD id, DWORD, VARIANT*, VARIANT*) override {
        if (group && *group == CGID_DeskBand && id == DBID_BANDINFOCHANGED) {
            std::lock_guard<std::mutex> hold(lock);
            ++bandInfoChanges;
            return S_OK;
        }
        return OLECMDERR_E_NOTSUPPORTED;
    }

    // Guards the three fields below: the band's calls write them while the test's thread reads
    // them through BandHost.
    std::mutex lock;
    std::vector<BandState> states;
    int focusChanges = 0;
    int bandInfoChanges = 0;

private:
    LONG refs_ = 1;
    HWND rebar_;
    FakeBrowser browser_;
};

BandHost::BandHost(const CLSID& clsid, POINT at, bool show, std::wstring locationUrl) {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The lambda copies the arguments but shares `this`, so the object has to outlive the detached
    // thread; the destructor waits for that.
    std::thread([this, clsid, at, show, url = std::move(locationUrl)] { ThreadMain(clsid, at, show, url); }).detach();
    WaitForSingleObject(ready_, kWaitMs);
}

BandHost::~BandHost() {
    if (threadId_) {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        // The thread still uses the members while it closes the band, so the wait comes before the
        // handles are closed.
        WaitForSingleObject(thread_, kWaitMs);
    }
    if (thread_) CloseHandle(thread_);
    if (ready_) CloseHandle(ready_);
}

void BandHost::ThreadMain(const CLSID& clsid, POINT at, bool show, std::wstring url) {
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it. The duplicate is
    // a real handle the destructor can wait on from another thread.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread_, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    threadId_ = GetCurrentThreadId();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_COOL_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);

    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"ZqTestShellHost";
    // A second host in the same process finds the class already registered; the call fails then,
    // and the earlier registration serves.
    RegisterClassW(&wc);
    // As big as a shell's bar on this display.
    const ui::Dpi dpi = ui::Dpi::OfSystem();
    host_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"ZqTestShellHost", L"Band host", WS_POPUP | WS_BORDER | WS_VISIBLE,
                            at.x, at.y, dpi.Scale(420), dpi.Scale(32), nullptr, nullptr, wc.hInstance, nullptr);
    rebar_ = CreateWindowExW(0, REBARCLASSNAMEW, nullptr,
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | RBS_VARHEIGHT |
                                 CCS_NODIVIDER | CCS_NORESIZE,
                             0, 0, dpi.Scale(418), dpi.Scale(30), host_, nullptr, wc.hInstance, nullptr);
    // Made before the band and whatever becomes of it, so BandStates and the counters have a site
    // to read even when creation fails.
    site_ = new Site(rebar_, url);

    IDeskBand* band = nullptr;
    // created_ carries the first failure through the steps below: each runs only if the one before
    // succeeded, and CreateResult reports where it stopped.
    created_ = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDeskBand, reinterpret_cast<void**>(&band));
    if (SUCCEEDED(created_)) {
        // Takes over the reference from CoCreateInstance; it is released after the loop.
        object_ = band;
        IObjectWithSite* withSite = nullptr;
        created_ = band->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite));
        if (SUCCEEDED(created_)) {
            // The site comes before GetWindow, since a desk band gets its parent window, here the
            // rebar, from its site.
            created_ = withSite->SetSite(static_cast<IOleWindow*>(site_));
            withSite->Release();
        }
        if (SUCCEEDED(created_)) created_ = band->GetWindow(&band_);
        if (SUCCEEDED(created_)) {
            // As the band site does: ask for the sizes, put the band into
            // the rebar, show it.
            DESKBANDINFO info{};
            info.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_ACTUAL | DBIM_TITLE | DBIM_MODEFLAGS;
            band->GetBandInfo(kBandId, DBIF_VIEWMODE_NORMAL, &info);
            REBARBANDINFOW rb{};
            rb.cbSize = sizeof rb;
            rb.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_ID | RBBIM_SIZE | RBBIM_STYLE;
            rb.fStyle = RBBS_CHILDEDGE | RBBS_NOGRIPPER | (show ? 0 : RBBS_HIDDEN);
            rb.hwndChild = band_;
            rb.cxMinChild = static_cast<UINT>(info.ptMinSize.x);
            rb.cyMinChild = static_cast<UINT>(info.ptMinSize.y);
            rb.cx = static_cast<UINT>(info.ptActual.x);
            rb.wID = kBandId;
            SendMessageW(rebar_, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&rb));
            // With `show` false ShowDW isn't called at all, not even with FALSE, which leaves the
            // never-shown state that the receiver test starts from.
            if (show) band->ShowDW(TRUE);
        }
    }
    // Set on failure too, or the constructor would sit out its whole wait. The loop then still
    // runs, until the destructor ends it.
    SetEvent(ready_);

    IInputObject* input = nullptr;
    if (object_) object_->QueryInterface(IID_IInputObject, reinterpret_cast<void**>(&input));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The shell's loop: keys go to the band that has the focus first.
        if (input && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && input->HasFocusIO() == S_OK &&
            input->TranslateAcceleratorIO(&msg) == S_OK) {
            // The band has used the key. Dispatching it as well would handle it twice, and
            // TranslateMessage could add a WM_CHAR.
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (input) input->Release();
    // As the shell closes a band: hide, close, no site, release.
    if (object_) {
        IDeskBand* deskBand = nullptr;
        if (SUCCEEDED(object_->QueryInterface(IID_IDeskBand, reinterpret_cast<void**>(&deskBand)))) {
            deskBand->ShowDW(FALSE);
            deskBand->CloseDW(0);
            deskBand->Release();
        }
        IObjectWithSite* withSite = nullptr;
        if (SUCCEEDED(object_->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite)))) {
            // Makes the band give up its site pointer while the site still exists; the site is
            // deleted below whatever its count.
            withSite->SetSite(nullptr);
            withSite->Release();
        }
        object_->Release();
        object_ = nullptr;
    }
    // Only the thread that created a window can destroy it, so this belongs here and not in the
    // destructor. The rebar goes with its parent.
    DestroyWindow(host_);
    delete site_;
    site_ = nullptr;
    CoUninitialize();
}

// The null check matters: FindWindowExW with a null parent searches the desktop's top-level
// windows. BandEdit checks its combo for the same reason.
HWND BandHost::BandCombo() const { return band_ ? FindWindowExW(band_, nullptr, L"ComboBox", nullptr) : nullptr; }

HWND BandHost::BandEdit() const {
    HWND combo = BandCombo();
    return combo ? FindWindowExW(combo, nullptr, L"Edit", nullptr) : nullptr;
}

void BandHost::Run(const std::function<void()>& work) {
    // SendMessageW returns only after HostProc has run the work, so passing the address of `work`,
    // and capturing locals by reference in it, holds. Without a host window the work is skipped
    // and captured results keep their initial values.
    if (host_) SendMessageW(host_, kRunMessage, 0, reinterpret_cast<LPARAM>(&work));
}

void BandHost::Flush() {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Posted messages are handled in order, so the event is set after everything posted earlier.
    // The wait dispatches nothing on the calling thread: if the band sends to a window of that
    // thread, call Flush from another one while it pumps, as the as-you-type test does.
    if (host_ && PostMessageW(host_, kFlushMessage, 0, reinterpret_cast<LPARAM>(done))) {
        WaitForSingleObject(done, kWaitMs);
    }
    CloseHandle(done);
}

std::vector<BandState> BandHost::BandStates() {
    std::lock_guard<std::mutex> hold(site_->lock);
    return site_->states;
}

int BandHost::FocusChanges() {
    std::lock_guard<std::mutex> hold(site_->lock);
    return site_->focusChanges;
}

int BandHost::BandInfoChanges() {
    std::lock_guard<std::mutex> hold(site_->lock);
    return site_->bandInfoChanges;
}

// The query runs through Run because the band lives in the host thread's apartment. The band may
// change dwMask in its answer, for instance clearing DBIM_TITLE when it has no title.
DESKBANDINFO BandHost::BandInfo() {
    DESKBANDINFO info{};
    info.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_ACTUAL | DBIM_TITLE;
    Run([&] {
        IDeskBand* band = nullptr;
        if (object_ && SUCCEEDED(object_->QueryInterface(IID_IDeskBand, reinterpret_cast<void**>(&band)))) {
            band->GetBandInfo(kBandId, DBIF_VIEWMODE_NORMAL, &info);
            band->Release();
        }
    });
    return info;
}

// RB_SHOWBAND takes a band's index, not its id; 0 is the single band ThreadMain inserts, whose id
// is kBandId.
void BandHost::Show(bool show) {
    Run([&] {
        // As the band site does: the rebar band, then the band itself.
        SendMessageW(rebar_, RB_SHOWBAND, 0, show);
        IDeskBand* band = nullptr;
        if (object_ && SUCCEEDED(object_->QueryInterface(IID_IDeskBand, reinterpret_cast<void**>(&band)))) {
            band->ShowDW(show);
            band->Release();
        }
    });
}

void BandHost::Activate() {
    Run([&] {
        IInputObject* input = nullptr;
        if (object_ && SUCCEEDED(object_->QueryInterface(IID_IInputObject, reinterpret_cast<void**>(&input)))) {
            input->UIActivateIO(TRUE, nullptr);
            input->Release();
        }
    });
}

void BandHost::Type(const std::wstring& text) {
    HWND edit = BandEdit();
    // One message per UTF-16 unit: U+1F389 goes out as D83C, then DF89. WM_CHAR lies in the loop's
    // key range, so the band is offered each one before the box. The call returns before any has
    // arrived.
    for (wchar_t c : text) PostMessageW(edit, WM_CHAR, c, 1);
}

// The last argument is a key message's usual data: repeat count 1 in the low word and scan code
// 0x1C, Enter, above it. Being posted, it is handled after the characters from Type.
void BandHost::PressEnter() { PostMessageW(BandEdit(), WM_KEYDOWN, VK_RETURN, 0x001C0001); }

}  // namespace zq::test
