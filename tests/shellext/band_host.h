// A test host that plays the shell for one band, on a thread of its own as
// Explorer gives each band: a top-level window holding a rebar, a site
// object (the rebar as parent window, focus tracking, the band site's
// SetBandState, and for tool bands a browser object with a chosen
// LocationURL), and the shell's message loop, which hands keys to the band
// through TranslateAcceleratorIO while the band has the focus.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zq::test {

struct BandState {
    DWORD bandId;
    DWORD mask;
    DWORD state;
};

class BandHost {
public:
    static constexpr DWORD kBandId = 7;

    // Creates the band of `clsid` (registered) inside a host window at
    // (left, top); `show` also calls ShowDW(TRUE) as a shell showing it does.
    BandHost(const CLSID& clsid, POINT at, bool show = true, std::wstring locationUrl = L"file:///T:/");
    ~BandHost();
    BandHost(const BandHost&) = delete;
    BandHost& operator=(const BandHost&) = delete;

    bool Ready() const { return created_ == S_OK; }
    HRESULT CreateResult() const { return created_; }
    HWND HostWindow() const { return host_; }
    HWND BandWindow() const { return band_; }
    HWND BandEdit() const;
    HWND BandCombo() const;

    // Runs `work` on the host's thread and waits for it. A sent message
    // overtakes posted ones: what was typed may not have arrived yet.
    void Run(const std::function<void()>& work);
    // Waits until the host's thread has handled everything posted so far.
    void Flush();
    // What the band told its site.
    std::vector<BandState> BandStates();
    int FocusChanges();
    int BandInfoChanges();
    // The band's GetBandInfo answer (min, max, actual), as the shell asks.
    DESKBANDINFO BandInfo();
    void Show(bool show);
    // The shell's UIActivateIO(TRUE): focus into the band.
    void Activate();

    // Typing as the user does: characters, then Enter, posted to the box and
    // delivered by the host's loop.
    void Type(const std::wstring& text);
    void PressEnter();

private:
    class Site;
    void ThreadMain(const CLSID& clsid, POINT at, bool show, std::wstring url);

    HANDLE thread_ = nullptr;
    HANDLE ready_ = nullptr;
    DWORD threadId_ = 0;
    HRESULT created_ = E_PENDING;
    HWND host_ = nullptr;
    HWND rebar_ = nullptr;
    HWND band_ = nullptr;
    Site* site_ = nullptr;
    IUnknown* object_ = nullptr;
};

}  // namespace zq::test
