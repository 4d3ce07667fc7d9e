// One kit of owners for Win32 handles and COM objects, used by every layer
// (platform, widgets, program, shell extensions), so that early returns and
// exceptions never leak a handle or a reference.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <unknwn.h>

#include <utility>

namespace zq::win32 {

// Owns one reference to a COM object: adopts the pointer it is given (a new
// object's first reference, an out parameter's) and releases it at the end.
// Our own rather than WRL's: mingw-w64's ComPtr::Attach adds a reference,
// unlike the system's, and leaks what it adopts.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(T* adopted) : p_(adopted) {}
    ~ComPtr() { Reset(); }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& o) noexcept {
        if (this != &o) {
            Reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // The slot for an out parameter, emptied first.
    T** Put() {
        Reset();
        return &p_;
    }
    // Put as the void** that creation and QueryInterface calls take.
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    void Reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }
    // `out` := this object's interface U, if it has one.
    template <class U>
    HRESULT As(ComPtr<U>& out) const {
        if (!p_) return E_POINTER;
        return p_->QueryInterface(__uuidof(U), out.PutVoid());
    }

private:
    T* p_ = nullptr;
};

// Owns one handle; Traits says what "none" is and how to free one.
template <class Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() = default;
    explicit UniqueHandle(Type h) : h_(h) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& o) noexcept : h_(o.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) Reset(o.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Type Get() const { return h_; }
    explicit operator bool() const { return h_ != Traits::None(); }
    // Gives the handle up without freeing it.
    Type Release() { return std::exchange(h_, Traits::None()); }
    void Reset(Type h = Traits::None()) {
        Type old = std::exchange(h_, h);
        if (old != Traits::None()) Traits::Free(old);
    }

private:
    Type h_ = Traits::None();
};

struct RegistryKeyTraits {  // RegOpenKeyEx, RegCreateKeyEx
    using Type = HKEY;
    static Type None() { return nullptr; }
    static void Free(Type h) { RegCloseKey(h); }
};
struct KernelHandleTraits {  // CreateMutex, CreateEvent, OpenProcess...
    using Type = HANDLE;
    static Type None() { return nullptr; }
    static void Free(Type h) { CloseHandle(h); }
};
struct FileHandleTraits {  // CreateFile: failure is INVALID_HANDLE_VALUE
    using Type = HANDLE;
    static Type None() { return INVALID_HANDLE_VALUE; }
    static void Free(Type h) { CloseHandle(h); }
};
struct FindHandleTraits {  // FindFirstFile
    using Type = HANDLE;
    static Type None() { return INVALID_HANDLE_VALUE; }
    static void Free(Type h) { FindClose(h); }
};
struct WindowTraits {  // windows of our own made for one task
    using Type = HWND;
    static Type None() { return nullptr; }
    static void Free(Type h) { DestroyWindow(h); }
};
struct GdiObjectTraits {  // fonts, brushes, pens, bitmaps, regions
    using Type = HGDIOBJ;
    static Type None() { return nullptr; }
    static void Free(Type h) { DeleteObject(h); }
};
struct BitmapTraits {
    using Type = HBITMAP;
    static Type None() { return nullptr; }
    static void Free(Type h) { DeleteObject(h); }
};
struct BrushTraits {
    using Type = HBRUSH;
    static Type None() { return nullptr; }
    static void Free(Type h) { DeleteObject(h); }
};
struct FontTraits {
    using Type = HFONT;
    static Type None() { return nullptr; }
    static void Free(Type h) { DeleteObject(h); }
};
struct IconTraits {  // icons made by CreateIcon/LoadImage without LR_SHARED
    using Type = HICON;
    static Type None() { return nullptr; }
    static void Free(Type h) { DestroyIcon(h); }
};
struct MenuTraits {
    using Type = HMENU;
    static Type None() { return nullptr; }
    static void Free(Type h) { DestroyMenu(h); }
};
struct MemoryDcTraits {  // CreateCompatibleDC
    using Type = HDC;
    static Type None() { return nullptr; }
    static void Free(Type h) { DeleteDC(h); }
};

using UniqueRegistryKey = UniqueHandle<RegistryKeyTraits>;
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFileHandle = UniqueHandle<FileHandleTraits>;
using UniqueFindHandle = UniqueHandle<FindHandleTraits>;
using UniqueWindow = UniqueHandle<WindowTraits>;
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;
using UniqueBitmap = UniqueHandle<BitmapTraits>;
using UniqueBrush = UniqueHandle<BrushTraits>;
using UniqueFont = UniqueHandle<FontTraits>;
using UniqueIcon = UniqueHandle<IconTraits>;
using UniqueMenu = UniqueHandle<MenuTraits>;
using UniqueMemoryDc = UniqueHandle<MemoryDcTraits>;

// CoInitialize for the current thread, balanced at scope end when it worked.
class ComInit {
public:
    explicit ComInit(DWORD model = COINIT_APARTMENTTHREADED) : hr_(CoInitializeEx(nullptr, model)) {}
    ~ComInit() { if (SUCCEEDED(hr_)) CoUninitialize(); }
    ComInit(const ComInit&) = delete;
    ComInit& operator=(const ComInit&) = delete;
    HRESULT Result() const { return hr_; }

private:
    HRESULT hr_;
};

// An open registry key; empty when it is missing or access is refused
// (`rc`, when given, says why).
inline UniqueRegistryKey OpenRegistryKey(HKEY root, const wchar_t* path, REGSAM access, LONG* rc = nullptr) {
    HKEY key = nullptr;
    const LONG result = RegOpenKeyExW(root, path, 0, access, &key);
    if (rc) *rc = result;
    return UniqueRegistryKey(result == ERROR_SUCCESS ? key : nullptr);
}
// The same for a key made when missing.
inline UniqueRegistryKey CreateRegistryKey(HKEY root, const wchar_t* path, REGSAM access, LONG* rc = nullptr) {
    HKEY key = nullptr;
    const LONG result = RegCreateKeyExW(root, path, 0, nullptr, 0, access, nullptr, &key, nullptr);
    if (rc) *rc = result;
    return UniqueRegistryKey(result == ERROR_SUCCESS ? key : nullptr);
}

}  // namespace zq::win32
