// Any query text, folder and filter masks over a small tree: the search never
// fails, and the scan of the name pool finds exactly what the plain walk does.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core.h"

namespace {

// Swallows whatever the engine reports to its host, so a run neither shows nor logs anything
// through it.
class QuietHost final : public zq::EngineHost {
public:
    void ShowMessage(const std::string&) override {}
    void IndexLost() override {}
    void DebugLog(std::string_view) override {}
};

// Copies each path as it is handed over, so no result pointer is kept after FillList.
class Collect final : public zq::ResultList {
public:
    void AddItem(const std::string&, zq::TResult* r) override { paths.push_back(r->Path); }
    std::vector<std::string> paths;
};

// Builds the tree that the queries run over. It has two files "a.txt" of size 7 on different
// drives, one of them with keywords, and a name with brackets and a non-ASCII letter.
void Build(zq::TCore& core) {
    using namespace zq;
    auto add = [&](NodeId parent, const char* name, uint8_t kind, int32_t size, double used) {
        NodeId n = core.Tree.NewNode(name, {0, used, 1.0, size, kind});
        core.AppendChild(parent, n);
        return n;
    };
    NodeId c = add(TCore::Root, "C:", kKindFixedDrive, -1, 0);
    NodeId docs = add(c, "Docs", kKindFolder, 0, 2);
    add(docs, "Annual Report.doc", kKindFile, 100, 3);
    add(docs, "report.txt", kKindFile, 7, 4);
    NodeId my = add(docs, "my.reports", kKindFolder, 0, 5);
    add(my, "Notepad.lnk", kKindFile, 9, 6);
    add(my, "a.txt", kKindFile, 7, 7);
    NodeId r = add(TCore::Root, "R:", kKindRemovableDrive, -1, 0);
    NodeId tagged = add(r, "a.txt", kKindFile, 7, 8);
    core.Tree.SetKeywords(tagged, {"My Photos", "Work"});
    add(c, "\xc3\x84rger [1].PDF", kKindFile, 0, 9);
}

// The prefilter flag is set before Search, which is followed by the filters and then the listing.
// No masks are passed as null, not as an empty list.
std::vector<std::string> Run(zq::TCore& core, bool prefilter, const std::string& query, const std::string& folder,
                             const std::vector<std::string>& masks) {
    core.NamePrefilter = prefilter;
    core.Search(query, folder);
    core.ApplyFilters(masks.empty() ? nullptr : &masks);
    Collect out;
    core.FillList(out);
    return out.paths;
}

}  // namespace

// Input: one settings byte, then query, folder and masks separated by newlines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    QuietHost host;
    zq::TCore core("db.dat", host);
    Build(core);
    const uint8_t settings = data[0];
    // The low bits serve twice, here and in ViewMode. Settings 85 gives DuplicatesMode 1, ViewMode
    // 4, SortAlgorithm 0, SortKey 1 and SortOrder 1.
    core.Settings.DuplicatesMode = settings % 3;
    core.Settings.ViewMode = (settings & 0x04) ? 4 : 1;
    core.Settings.SortAlgorithm = (settings >> 3) & 1;
    core.Settings.SortKey = (settings >> 4) & 3;
    core.Settings.SortOrder = (settings >> 6) & 1;

    // Starts with one empty part, so parts[0] exists even when the input is only the settings
    // byte. Empty lines are kept as empty parts.
    std::vector<std::string> parts{""};
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == '\n') parts.emplace_back();
        else parts.back().push_back(static_cast<char>(data[i]));
    }
    const std::string query = parts[0];
    const std::string folder = parts.size() > 1 ? parts[1] : "";
    // With fewer than three parts both iterators are the end, which leaves the masks empty.
    std::vector<std::string> masks(parts.begin() + (parts.size() > 2 ? 2 : parts.size()), parts.end());

    // Custom sorts compare by locale and leave ties undefined: compare sets.
    auto walked = Run(core, false, query, folder, masks);
    auto scanned = Run(core, true, query, folder, masks);
    std::sort(walked.begin(), walked.end());
    std::sort(scanned.begin(), scanned.end());
    // Whole sorted lists are compared, so a path listed twice by one run and once by the other
    // counts as a difference too.
    if (walked != scanned) __builtin_trap();
    return 0;
}
