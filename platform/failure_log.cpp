#include "platform/failure_log.h"

#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace zq::platform {
namespace {

using LogFunction = std::function<void(std::string_view)>;

// Per module: each DLL that links the platform layer has its own, unset.
struct FailureLog {
    std::mutex lock;
    std::shared_ptr<const LogFunction> log;
};

FailureLog& TheLog() {
    static FailureLog log;
    return log;
}

}  // namespace

void SetFailureLog(LogFunction log) {
    auto next = log ? std::make_shared<const LogFunction>(std::move(log)) : nullptr;
    FailureLog& f = TheLog();
    std::lock_guard<std::mutex> hold(f.lock);
    f.log = std::move(next);
}

void LogSwallowedFailure(std::string_view where) noexcept {
    try {
        std::shared_ptr<const LogFunction> log;
        {
            FailureLog& f = TheLog();
            std::lock_guard<std::mutex> hold(f.lock);
            log = f.log;
        }
        if (!log) return;
        std::string line = "failure dropped: ";
        line += where;
        if (std::current_exception()) {
            try {
                throw;
            } catch (const std::exception& e) {
                line += ": ";
                line += e.what();
            } catch (...) {
            }
        }
        (*log)(line);
    } catch (...) {
        // The log itself must not fail the caller's catch block.
    }
}

}  // namespace zq::platform
