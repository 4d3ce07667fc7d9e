/*
 * Builds a user's data folder paths purely by joining strings; a base folder that is unknown
 * leaves its results empty.
 */
#include "platform/data_places.h"

namespace zq::platform {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

constexpr char kProgramName[] = "Zephyrquill";

std::string AsFolder(std::string path) {
    // Empty stays empty: a lone separator would name a root folder.
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += kSeparator;
    return path;
}

}  // namespace

DataPlaces ComposeDataPlaces(const std::string& moved, const std::string& localAppData,
                             const std::string& appData, uint32_t session) {
    DataPlaces places;
    if (!moved.empty()) {
        places.local = places.roaming = AsFolder(moved);
    } else {
        if (!localAppData.empty()) places.local = AsFolder(AsFolder(localAppData) + kProgramName);
        if (!appData.empty()) places.roaming = AsFolder(AsFolder(appData) + kProgramName);
    }
    if (!places.local.empty()) places.exchange = AsFolder(places.local + "Session" + std::to_string(session));
    return places;
}

}  // namespace zq::platform
