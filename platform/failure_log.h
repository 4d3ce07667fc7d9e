// Failures that were caught and dropped where no exception may pass on (a
// window procedure, a timer, a watcher or reindex thread, an operation of
// the index that ends quietly), so that a path that keeps failing leaves a
// trace. The program sends them to its debug log; shell extensions, zq and
// the tests leave the log unset, and then nothing is written.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zq::platform {

// The log may be set while other threads log: each call sees the old or the
// new one whole. Pass nullptr to stop logging.
void SetFailureLog(std::function<void(std::string_view)> log);
// Call from inside a catch block: logs `where` and, for a standard
// exception, its message. Never throws.
void LogSwallowedFailure(std::string_view where) noexcept;

}  // namespace zq::platform
