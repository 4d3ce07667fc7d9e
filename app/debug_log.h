// The main program's DebugLog hook: silent unless the program was started
// with "/debug"; then each key is appended, with the local time, as one line
// of debug.log in the program folder.
#pragma once

#include <string>
#include <string_view>

namespace zq::app {

class DebugLogFile {
public:
    // Off until Enable.
    void Enable(std::string path) { path_ = std::move(path); }
    bool Enabled() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    void Log(std::string_view key) const;

private:
    std::string path_;
};

}  // namespace zq::app
