#include "ui/failure_log.h"

#include <exception>
#include <utility>

namespace zq::ui {
namespace {

// Per module: each DLL that links the layer has its own, unset.
std::function<void(std::string_view)>& Log() {
    static std::function<void(std::string_view)> log;
    return log;
}

}  // namespace

void SetFailureLog(std::function<void(std::string_view)> log) { Log() = std::move(log); }

void LogSwallowedFailure(std::string_view where) {
    auto& log = Log();
    if (!log) return;
    std::string line = "handler failed: ";
    line += where;
    try {
        throw;
    } catch (const std::exception& e) {
        line += ": ";
        line += e.what();
    } catch (...) {
    }
    try {
        log(line);
    } catch (...) {
        // The log itself must not fail the caller's catch block.
    }
}

}  // namespace zq::ui
