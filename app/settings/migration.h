// The move to a data folder of the user's own. Versions before it kept the
// index, the keywords, the histories and the options beside the program, one
// set for every user of the machine. A user's first start copies (never
// moves) that set into the user's data folder, so that other users find it
// there too; the request and reply files and the debug log stay behind, and
// so do the web addresses of options.ini: they were writable by every user.
#pragma once

#include <string>
#include <string_view>

namespace zq::app {

enum class Migration {
    NotNeeded,  // the data folder has its options already (or is the program folder)
    Copied,     // at least one of the old files came over
    NoOldFiles  // a fresh start
};

// Copies the old files from `programFolder` into `dataFolder` (both ending
// with a backslash) unless the data folder already has its options. After a
// copy, options.ini in the data folder ends with a mark that it was done.
Migration MigrateOldLayout(const std::string& programFolder, const std::string& dataFolder);

// options.ini's text without its [Web] section.
std::string WithoutWebSection(std::string_view ini);

}  // namespace zq::app
