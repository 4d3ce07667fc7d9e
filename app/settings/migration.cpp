/*
 * Brings an older set of files into a new data folder, with the options file there as the sign
 * that nothing is left to do. MigrateOldLayout checks for that file first, copies the fixed list
 * of files, then filters the options text through WithoutWebSection and writes it with the mark.
 * That write has to stay last: a run broken off earlier leaves no options file, so the next start
 * copies again.
 */
#include "app/settings/migration.h"

#include "app/config.h"
#include "engine/core.h"
#include "platform/platform.h"

namespace zq::app {
namespace {

// The engine's files that came over as they are.
constexpr const char* kCopied[] = {kDatabaseFile, files::kDebugCopy, files::kAttributes, files::kFilesHistory,
                                   files::kExtHistory};

constexpr char kMark[] = "[Migration]\r\nFromProgramFolder=1\r\n";

std::string Trimmed(std::string_view text) {
    size_t b = text.find_first_not_of(" \t\r");
    size_t e = text.find_last_not_of(" \t\r");
    return b == std::string_view::npos ? std::string() : std::string(text.substr(b, e - b + 1));
}

// The name must be given in lower case; "[ Web ]" matches "web". The length test keeps an empty
// line or a lone bracket away from front, back and substr.
bool IsSection(const std::string& line, const char* name) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
    std::string inner = Trimmed(std::string_view(line).substr(1, line.size() - 2));
    return platform::LowerCase(inner) == name;
}

}  // namespace

std::string WithoutWebSection(std::string_view ini) {
    std::string out;
    bool dropping = false;
    size_t start = 0;
    while (start < ini.size()) {
        size_t end = ini.find('\n', start);
        // One past the line break, so the break is copied with its line and start always advances.
        end = end == std::string_view::npos ? ini.size() : end + 1;
        std::string_view line = ini.substr(start, end - start);
        std::string trimmed = Trimmed(line.substr(0, line.find('\n')));
        if (!trimmed.empty() && trimmed.front() == '[') dropping = IsSection(trimmed, "web");
        if (!dropping) out.append(line);
        start = end;
    }
    // The mark appended later opens with a section header, which must begin on a line of its own.
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    return out;
}

Migration MigrateOldLayout(const std::string& programFolder, const std::string& dataFolder) {
    if (platform::LowerCase(programFolder) == platform::LowerCase(dataFolder)) return Migration::NotNeeded;
    const std::string newOptions = dataFolder + kOptionsFile;
    if (platform::FileExists(newOptions)) return Migration::NotNeeded;

    bool copied = false;
    for (const char* name : kCopied) {
        const std::string from = programFolder + name;
        // Where present and readable; one that cannot be read is left out.
        if (platform::FileExists(from) && platform::CopyFileOver(from, dataFolder + name)) copied = true;
    }
    std::string options;
    // Without old options the text stays empty, and the new file then holds just the mark.
    if (platform::ReadWholeFile(programFolder + kOptionsFile, options)) {
        options = WithoutWebSection(options);
        copied = true;
    }
    if (!copied) return Migration::NoOldFiles;  // the start writes the options at once
    // Written last: its presence says the copy is done, so it runs once.
    platform::WriteWholeFile(newOptions, options + kMark);
    return Migration::Copied;
}

}  // namespace zq::app
