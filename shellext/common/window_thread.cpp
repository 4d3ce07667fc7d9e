#include "shellext/common/window_thread.h"

#include "platform/failure_log.h"
#include "platform/win32/handles.h"
#include "shellext/common/module_count.h"
#include "ui/application.h"

#include <windows.h>

namespace zq::shellext {

namespace {

struct Start {
    std::function<std::unique_ptr<ui::Form>()> open;
    HMODULE module;
};

DWORD WINAPI WindowThread(void* param) {
    std::unique_ptr<Start> start(static_cast<Start*>(param));
    HMODULE module = start->module;
    try {
        if (std::unique_ptr<ui::Form> form = start->open()) {
            ui::RunMessageLoop();
            form.reset();
        }
    } catch (...) {
        // Nothing leaves a thread of ours into the shell's process.
        platform::LogSwallowedFailure("a window thread");
    }
    start.reset();
    ModuleRelease();
    // Lets go of the DLL only once no code of it runs any more.
    if (module) FreeLibraryAndExitThread(module, 0);
    return 0;
}

}  // namespace

bool StartWindowThread(std::function<std::unique_ptr<ui::Form>()> open) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WindowThread),
                            &module)) {
        return false;
    }
    // Linked into the program itself, there is no library to hold.
    if (module == GetModuleHandleW(nullptr)) {
        FreeLibrary(module);
        module = nullptr;
    }
    auto start = std::make_unique<Start>(Start{std::move(open), module});
    ModuleAddRef();
    // The thread runs on its own; its handle is not needed.
    const win32::UniqueKernelHandle thread(CreateThread(nullptr, 0, WindowThread, start.get(), 0, nullptr));
    if (!thread) {
        ModuleRelease();
        if (module) FreeLibrary(module);
        return false;
    }
    start.release();
    return true;
}

}  // namespace zq::shellext
