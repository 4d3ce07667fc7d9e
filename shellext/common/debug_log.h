// The extensions' logging hook: fixed keys ("DB_...", "CM_..."), recorded
// nowhere unless a sink is set (the test hosts set one through the
// environment variable ZQ_SHELLEXT_LOG: a file that each key is appended to).
#pragma once

#include <string_view>

namespace zq::shellext {

void DebugLog(std::string_view key);

}  // namespace zq::shellext
