// The portable part of FileWriter: plain and replacing opens. Each system
// supplies OpenFile, Write, Flush and Close (with the rename of a replacing
// writer).
#include "platform/platform.h"

namespace zq::platform {

bool FileWriter::Open(const std::string& path) {
    if (file_) return false;
    target_.clear();
    temporary_.clear();
    return OpenFile(path);
}

bool FileWriter::OpenReplacing(const std::string& path) {
    if (file_) return false;
    target_ = path;
    temporary_ = path + kTemporarySuffix;
    if (OpenFile(temporary_)) return true;
    target_.clear();
    temporary_.clear();
    return false;
}

}  // namespace zq::platform
