// POSIX only: which host directory stands for which drive letter.
//
// Windows has real drives; on POSIX the caller (the zq options, the tests)
// says which directory plays drive C: and what type of drive it is. A letter
// mapped to a directory that does not exist is a drive without a medium.
#pragma once

#include <string>

#include "platform/platform.h"

namespace zq::platform {

void MapDrive(char letter, const std::string& directory, DriveType type);
void UnmapDrive(char letter);
void ClearDriveMap();

// The host path for a Windows-form path on a mapped drive; other paths are
// returned unchanged.
std::string NativePath(const std::string& path);

}  // namespace zq::platform
