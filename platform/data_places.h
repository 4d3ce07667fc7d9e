// Where each user's data lives. The program folder is never written at run
// time: the index, keywords, histories, options and log of a user are kept in
// a folder of the user's own (%LOCALAPPDATA%\Zephyrquill), the request and
// reply files in a sub-folder of it per logon session, so that two sessions
// of one user never cross, and the small files of the shell extensions (the
// bands' histories, the favourite keywords) with the user's roaming settings
// (%APPDATA%\Zephyrquill).
//
// One environment variable moves all of it into one folder: tests use it to
// give each simulated user a folder of its own, and a portable copy to keep
// its data beside itself. The program, the extensions and zq read it alike.
#pragma once

#include <cstdint>
#include <string>

namespace zq::platform {

inline constexpr char kDataFolderVariable[] = "ZEPHYRQUILL_DATA";

// Each folder ends with the path separator ('\' on Windows).
struct DataPlaces {
    std::string local;     // db.dat, attributes.dat, options.ini, debug.log ...
    std::string roaming;   // band histories, WisketContextMenu.ini
    std::string exchange;  // in.txt and out.txt of this logon session
};

// The places from what the system said: `moved` is the variable's value (""
// when unset), `localAppData` and `appData` the user's folders (without the
// program's name), `session` the logon session. Pure, for the tests.
DataPlaces ComposeDataPlaces(const std::string& moved, const std::string& localAppData,
                             const std::string& appData, uint32_t session);

// The places of the user running this process; empty strings when the
// system names no folder for the user (no profile loaded).
DataPlaces UserDataPlaces();

// Creates `folder` and any missing parent; true when it exists afterwards.
bool MakeFolders(const std::string& folder);

}  // namespace zq::platform
