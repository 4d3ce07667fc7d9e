// zq: the index engine on the command line, for scripts, benchmarks and
// black-box tests. Results go to standard output, one a line; errors go to
// standard error with exit code 2.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine/core.h"
#ifndef _WIN32
#include "platform/drive_map.h"
#endif

namespace {

constexpr int kUsageError = 2;

const char kUsage[] =
    "usage:\n"
    "  zq index --db FILE [--drive L=DIR[:fixed|:removable|:cdrom]]... [--area FOLDER]...\n"
    "  zq dump  --db FILE\n";

struct UsageError {
    std::string text;
};

// Messages go to standard error; a lost index ends the command.
class ConsoleHost final : public zq::EngineHost {
public:
    void ShowMessage(const std::string& text) override {
        std::string plain = text;
        for (size_t i = 0; (i = plain.find("\n\r", i)) != std::string::npos;) plain.replace(i, 2, "\n");
        std::cerr << plain << "\n";
    }
    void IndexLost() override { std::exit(kUsageError); }
    void DebugLog(std::string_view) override {}
};

struct Options {
    std::string command;
    std::string db;
    std::vector<std::string> drives;
    std::vector<std::string> areas;
};

Options Parse(int argc, char** argv) {
    Options o;
    if (argc < 2) throw UsageError{"missing command"};
    o.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
            return argv[++i];
        };
        if (arg == "--db") o.db = value();
        else if (arg == "--drive") o.drives.push_back(value());
        else if (arg == "--area") o.areas.push_back(value());
        else throw UsageError{"unknown argument: " + arg};
    }
    if (o.db.empty()) throw UsageError{"--db FILE is required"};
    return o;
}

void MapDrives(const std::vector<std::string>& specs) {
#ifdef _WIN32
    if (!specs.empty()) throw UsageError{"--drive maps folders on POSIX only; Windows indexes its own drives"};
#else
    for (const std::string& spec : specs) {
        // L=DIR[:type]
        if (spec.size() < 3 || spec[1] != '=' || !std::isalpha(static_cast<unsigned char>(spec[0]))) {
            throw UsageError{"bad --drive: " + spec};
        }
        std::string dir = spec.substr(2);
        auto type = zq::platform::DriveType::Fixed;
        static const std::map<std::string, zq::platform::DriveType> kTypes = {
            {"fixed", zq::platform::DriveType::Fixed},
            {"removable", zq::platform::DriveType::Removable},
            {"cdrom", zq::platform::DriveType::Optical}};
        size_t colon = dir.rfind(':');
        if (colon != std::string::npos && kTypes.count(dir.substr(colon + 1))) {
            type = kTypes.at(dir.substr(colon + 1));
            dir.resize(colon);
        }
        zq::platform::MapDrive(spec[0], dir, type);
    }
#endif
}

const char* KindName(uint8_t kind) {
    switch (kind) {
        case zq::kKindFile: return "file";
        case zq::kKindFolder: return "folder";
        case zq::kKindFixedDrive: return "drive";
        case zq::kKindRemovableDrive: return "removable";
        default: return "?";
    }
}

void Dump(const zq::TCore& core) {
    struct Item {
        zq::NodeId node;
        int depth;
    };
    std::vector<Item> pending;
    auto push = [&](zq::NodeId node, int depth) {
        auto kids = core.Tree.Children(node);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            if (*it != zq::kNoNode) pending.push_back({*it, depth});
        }
    };
    push(zq::TCore::Root, 0);
    std::string line;
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        const zq::TDBTRecord& rec = core.Tree.Node(node);
        line.assign(static_cast<size_t>(depth) * 2, ' ');
        line += core.Tree.Name(node);
        line += '\t';
        line += KindName(rec.Kind);
        line += '\t' + std::to_string(rec.Size) + '\t' + std::to_string(rec.ScoreBias);
        if (const zq::TStringsArray* kw = core.Tree.Keywords(node)) {
            line += '\t';
            for (size_t i = 0; i < kw->size(); ++i) line += (i ? "|" : "") + (*kw)[i];
        }
        line += '\n';
        std::fputs(line.c_str(), stdout);
        push(node, depth + 1);
    }
}

int Run(int argc, char** argv) {
    Options o = Parse(argc, argv);
    ConsoleHost host;
    zq::TCore core(o.db, host);
    if (o.command == "index") {
        MapDrives(o.drives);
        if (!o.areas.empty()) core.SetIndexingArea(false, &o.areas);
        core.IndexAllDrives();
        if (!core.SaveDB()) {
            std::cerr << "could not save " << o.db << "\n";
            return kUsageError;
        }
        std::cout << core.IndexedCount() << " files are in the index now.\n";
        return 0;
    }
    if (o.command == "dump") {
        if (!zq::platform::FileExists(o.db) && !zq::platform::FileExists(core.EngineFile(zq::files::kDebugCopy))) {
            std::cerr << "no index at " << o.db << "\n";
            return kUsageError;
        }
        if (!core.LoadDB()) return kUsageError;
        Dump(core);
        return 0;
    }
    throw UsageError{"unknown command: " + o.command};
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "zq: " << e.text << "\n" << kUsage;
    } catch (const std::exception& e) {
        std::cerr << "zq: " << e.what() << "\n";
    }
    return kUsageError;
}
