/*
 * Finds where the user's data belongs from environment variables and creates folder chains on
 * disk. UserDataPlaces reads the variables and the session id and hands them to ComposeDataPlaces,
 * which decides the result. An unset variable and an empty one count the same.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/data_places.h"

namespace zq::platform {
namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An XDG base folder: its variable, else the fallback below the home folder.
std::string BaseFolder(const char* variable, const char* belowHome) {
    std::string folder = Variable(variable);
    if (!folder.empty()) return folder;
    std::string home = Variable("HOME");
    return home.empty() ? std::string() : home + "/" + belowHome;
}

}  // namespace

DataPlaces UserDataPlaces() {
    const auto session = static_cast<uint32_t>(getsid(0));
    return ComposeDataPlaces(Variable(kDataFolderVariable), BaseFolder("XDG_DATA_HOME", ".local/share"),
                             BaseFolder("XDG_CONFIG_HOME", ".config"), session);
}

bool MakeFolders(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty()) return false;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t cut = path.find_last_of('/');
    // mkdir makes one level only, so for "/a/b" this makes "/a" first.
    if (cut != std::string::npos && cut > 0 && !MakeFolders(path.substr(0, cut))) return false;
    // Another process may make the folder after the stat above; EEXIST then counts as success.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace zq::platform
