// Failures that a window procedure, a timer or the tray icon swallowed (no
// exception may cross into the system), so that a handler that keeps
// failing leaves a trace. The program sends them to its debug log; shell
// extensions leave the log unset, and then nothing is written.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zq::ui {

void SetFailureLog(std::function<void(std::string_view)> log);
// Call from inside a catch block: logs `where` and, for a standard
// exception, its message.
void LogSwallowedFailure(std::string_view where);

}  // namespace zq::ui
