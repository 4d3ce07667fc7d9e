// zq: the index engine on the command line, for scripts, benchmarks and
// black-box tests. Results go to standard output, one a line; errors go to
// standard error with exit code 2.
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core.h"
#include "platform/data_places.h"
#include "tools/console_text.h"
#ifndef _WIN32
#include "platform/drive_map.h"
#endif

namespace {

// Also the exit code when the index is missing, cannot be loaded or cannot be saved, so a script
// cannot tell those failures from a bad argument by the code alone.
constexpr int kUsageError = 2;

void Out(std::string_view text) { zq::tools::Write(stdout, text); }
void Err(std::string_view text) { zq::tools::Write(stderr, text); }

const char kUsage[] =
    "usage:\n"
    "  zq index --db FILE [--drive L=DIR[:fixed|:removable|:cdrom]]... [--area FOLDER]...\n"
    "  zq search --db FILE [--folder PATH] [--filter MASKS] [--sort heuristic|name|size|type|time] [--desc]\n"
    "            [--dups merge|group|none] [--tree] [--now YYYY-MM-DDTHH:MM:SS] [--long] QUERY\n"
    "  zq keywords --db FILE list|add|delete|modify PATH [KEYWORD [NEWKEYWORD]]\n"
    "  zq dump  --db FILE\n"
    "--db defaults to the index of the user's program (db.dat in the user's data folder).\n";

// The arguments themselves are wrong: main prints the text and then the whole usage.
struct UsageError {
    std::string text;
};

// A command that cannot do its work: the message alone, exit code 2.
struct CommandError {
    std::string text;
};

// Messages go to standard error; a lost index ends the command, unless the
// command can do without the index (`quiet`: nothing is said either).
class ConsoleHost final : public zq::EngineHost {
public:
    void ShowMessage(const std::string& text) override {
        if (quiet) return;
        std::string plain = text;
        // The search resumes at the newline just put in, not after it, so "a\n\rb" becomes "a\nb"
        // and a second "\r" behind the pair is dropped too.
        for (size_t i = 0; (i = plain.find("\n\r", i)) != std::string::npos;) plain.replace(i, 2, "\n");
        Err(plain + "\n");
    }
    void IndexLost() override {
        // std::exit does not unwind the stack, so the core and the host in Run are not destroyed.
        // With `quiet` set this returns, and the caller has to cope with a failed load.
        if (!quiet) std::exit(kUsageError);
    }
    void DebugLog(std::string_view) override {}
    bool quiet = false;
};

struct Options {
    std::string command;
    std::string db;
    std::vector<std::string> drives;
    std::vector<std::string> areas;
    // search
    std::string folder;
    std::string filter;
    // Tells an absent --filter from one given with an empty value, which still goes to
    // ApplyFilters as a single empty mask.
    bool hasFilter = false;
    // Kept as text like `dups`; Search looks both up in its tables and refuses unknown words, the
    // other commands do not look at them.
    std::string sort = "heuristic";
    bool desc = false;
    std::string dups = "merge";
    bool tree = false;
    std::string now;
    bool longFormat = false;
    std::vector<std::string> positional;  // the query; the keywords action and its arguments
};

Options Parse(const std::vector<std::string>& args) {
    const int argc = static_cast<int>(args.size());
    Options o;
    // args[0] is the program's name, so the command is args[1] and options start at index 2.
    if (argc < 2) throw UsageError{"missing command"};
    o.command = args[1];
    for (int i = 2; i < argc; ++i) {
        std::string arg = args[i];
        // Takes the next argument and moves the loop's own index past it. The value is taken
        // whatever it looks like: in "--folder --tree" the folder is "--tree".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
            return args[++i];
        };
        // After a bare "--" the rest is positional, so that a query that itself begins with two
        // dashes can be given: search -- --draft. A single dash in front needs no such help.
        if (arg == "--") {
            for (++i; i < argc; ++i) o.positional.push_back(args[i]);
            break;
        }
        if (arg == "--db") o.db = value();
        else if (arg == "--drive") o.drives.push_back(value());
        else if (arg == "--area") o.areas.push_back(value());
        else if (arg == "--folder") o.folder = value();
        else if (arg == "--filter") {
            o.filter = value();
            o.hasFilter = true;
        } else if (arg == "--sort") o.sort = value();
        else if (arg == "--desc") o.desc = true;
        else if (arg == "--dups") o.dups = value();
        else if (arg == "--tree") o.tree = true;
        else if (arg == "--now") o.now = value();
        else if (arg == "--long") o.longFormat = true;
        else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') throw UsageError{"unknown argument: " + arg};
        else o.positional.push_back(arg);
    }
    // The folder is created here so that a first `index` has somewhere to save. The file name is
    // appended without a separator, so the folder has to end in one.
    if (o.db.empty()) {
        const std::string folder = zq::platform::UserDataPlaces().local;
        if (folder.empty() || !zq::platform::MakeFolders(folder)) {
            throw UsageError{"--db FILE is required: this user has no data folder"};
        }
        o.db = folder + "db.dat";
    }
    // These two commands take options only. Search and Keywords count their own positional
    // arguments.
    if ((o.command == "index" || o.command == "dump") && !o.positional.empty()) {
        throw UsageError{"unknown argument: " + o.positional.front()};
    }
    return o;
}

void MapDrives(const std::vector<std::string>& driveArgs) {
#ifdef _WIN32
    if (!driveArgs.empty()) throw UsageError{"--drive maps folders on POSIX only; Windows indexes its own drives"};
#else
    // The shortest form that passes is three characters, a letter, "=" and one character of the
    // folder.
    for (const std::string& arg : driveArgs) {
        // L=DIR[:type]
        if (arg.size() < 3 || arg[1] != '=' || !std::isalpha(static_cast<unsigned char>(arg[0]))) {
            throw UsageError{"bad --drive: " + arg};
        }
        std::string dir = arg.substr(2);
        auto type = zq::platform::DriveType::Fixed;
        static const std::map<std::string, zq::platform::DriveType> kTypes = {
            {"fixed", zq::platform::DriveType::Fixed},
            {"removable", zq::platform::DriveType::Removable},
            {"cdrom", zq::platform::DriveType::Optical}};
        // Only the last colon is looked at, and only a known type after it is cut off:
        // "D=/mnt/cd:cdrom" maps /mnt/cd as optical, while "D=/mnt/a:b" keeps /mnt/a:b whole as a
        // fixed drive. A folder whose name really ends in ":fixed" needs a type added behind it.
        size_t colon = dir.rfind(':');
        if (colon != std::string::npos && kTypes.count(dir.substr(colon + 1))) {
            type = kTypes.at(dir.substr(colon + 1));
            dir.resize(colon);
        }
        zq::platform::MapDrive(arg[0], dir, type);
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

// Prints the tree depth first, a parent before its children, with its own stack instead of
// recursion, so a deep tree does not use up the call stack.
void Dump(const zq::TCore& core) {
    struct Item {
        zq::NodeId node;
        int depth;
    };
    std::vector<Item> pending;
    // Children go on the stack in reverse so that the first is popped first. With children A and
    // B, B is pushed, then A; A is popped and its children land above B, so all of A's subtree is
    // printed before B.
    auto push = [&](zq::NodeId node, int depth) {
        auto kids = core.Tree.Children(node);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            if (*it != zq::kNoNode) pending.push_back({*it, depth});
        }
    };
    push(zq::TCore::Root, 0);
    std::string line;
    while (!pending.empty()) {
        // A copy, not a reference: pop_back ends the life of the element, and the later push may
        // move the vector's storage.
        auto [node, depth] = pending.back();
        pending.pop_back();
        const zq::TDBTRecord& rec = core.Tree.Node(node);
        line.assign(static_cast<size_t>(depth) * 2, ' ');
        line += core.Tree.Name(node);
        line += '\t';
        line += KindName(rec.Kind);
        line += '\t' + std::to_string(rec.FileSize()) + '\t' + std::to_string(rec.ScoreBias);
        // The keyword column, with its tab, is left out for a node without a keyword list, so a
        // line has four or five columns.
        if (const zq::TStringsArray* kw = core.Tree.Keywords(node)) {
            line += '\t';
            for (size_t i = 0; i < kw->size(); ++i) line += (i ? "|" : "") + (*kw)[i];
        }
        line += '\n';
        Out(line);
        push(node, depth + 1);
    }
}

// A fixed "now" for recency points, so that scores can be checked.
class FixedClock final : public zq::platform::Clock {
public:
    explicit FixedClock(zq::platform::DateTime now) : now_(now) {}
    zq::platform::DateTime Now() const override { return now_; }

private:
    zq::platform::DateTime now_;
};

// YYYY-MM-DDTHH:MM:SS as a date-time: days since 1899-12-30.
zq::platform::DateTime ParseNow(const std::string& text) {
    int y, mo, d, h, mi, sec;
    // Catches anything after the seconds: "12:00:00Z" makes seven conversions instead of six and
    // is refused.
    char tail;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &sec, &tail) != 6 || mo < 1 ||
        mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59 || h < 0 || mi < 0 || sec < 0) {
        throw UsageError{"bad --now: " + text};
    }
    // Days from the civil date (proleptic Gregorian), then moved to 1899-12-30.
    y -= mo <= 2;
    // Rounds down for negative years too, so that the year within the 400-year era stays in 0 to
    // 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // The year is counted from March, which puts the leap day at its end: 1 March gives 0 and 1
    // January gives 306.
    const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the days in 400 years, 719468 those from 0000-03-01 to 1970-01-01. For 1970-01-01:
    // era 4, year 369, day 306, so 584388 + 135080 - 719468 = 0.
    const long long days1970 = static_cast<long long>(era) * 146097 + doe - 719468;
    // 25569 is the day number of 1970-01-01 counted from 1899-12-30; the time is the fraction, so
    // noon on that day gives 25569.5.
    return static_cast<double>(days1970 + 25569) + (h * 3600 + mi * 60 + sec) / 86400.0;
}

// The results, in list order, as the command prints them.
class PrintedList final : public zq::ResultList {
public:
    explicit PrintedList(bool longFormat) : long_(longFormat) {}
    void AddItem(const std::string&, zq::TResult* r) override {
        std::string line;
        if (long_) line = std::to_string(r->Score) + '\t' + r->Path + '\t' + r->MatchedKeyword;
        else line = r->Path;
        line += '\n';
        Out(line);
    }

private:
    bool long_;
};

// The core must have been made with the same `db`. Either the index or its debug copy is enough to
// try a load; a failed load ends the process with no message from here.
void LoadIndex(zq::TCore& core, const std::string& db) {
    if (!zq::platform::FileExists(db) && !zq::platform::FileExists(core.EngineFile(zq::files::kDebugCopy))) {
        throw CommandError{"no index at " + db};
    }
    if (!core.LoadDB()) std::exit(kUsageError);
}

int Search(zq::TCore& core, const Options& o) {
    if (o.positional.size() != 1) throw UsageError{"search takes one QUERY"};
    // -1 marks the sort that has no key: "heuristic" becomes algorithm 0 with key 0, "size"
    // becomes algorithm 1 with key 1.
    static const std::map<std::string, int> kSorts = {
        {"heuristic", -1}, {"name", 0}, {"size", 1}, {"type", 2}, {"time", 3}};
    static const std::map<std::string, int> kDups = {{"merge", 0}, {"group", 1}, {"none", 2}};
    if (!kSorts.count(o.sort)) throw UsageError{"bad --sort: " + o.sort};
    if (!kDups.count(o.dups)) throw UsageError{"bad --dups: " + o.dups};
    // SetClock gets a bare pointer, so the clock is owned at function level, to live until the
    // search and the listing are done.
    std::unique_ptr<FixedClock> clock;
    if (!o.now.empty()) {
        clock = std::make_unique<FixedClock>(ParseNow(o.now));
        zq::platform::SetClock(clock.get());
    }

    LoadIndex(core, o.db);
    core.LoadHistory();
    zq::QuerySettings& s = core.Settings;
    s.SortAlgorithm = kSorts.at(o.sort) < 0 ? 0 : 1;
    s.SortKey = std::max(0, kSorts.at(o.sort));
    s.SortOrder = o.desc ? 1 : 0;
    s.DuplicatesMode = kDups.at(o.dups);
    s.ViewMode = o.tree ? zq::QuerySettings::kTreeView : 1;

    core.Search(o.positional[0], o.folder);
    if (o.hasFilter) {
        std::vector<std::string> masks;
        size_t start = 0;
        // "*.txt|*.doc" gives two masks: the loop takes the pieces before each bar, the line after
        // it the last one, or the whole filter when there is no bar.
        for (size_t bar; (bar = o.filter.find('|', start)) != std::string::npos; start = bar + 1) {
            masks.push_back(o.filter.substr(start, bar - start));
        }
        masks.push_back(o.filter.substr(start));
        core.ApplyFilters(&masks);
    }
    PrintedList list(o.longFormat);
    core.FillList(list);
    std::fflush(stdout);
    // The clock is destroyed on return, so the platform must let go of it first.
    zq::platform::SetClock(nullptr);
    return 0;
}

int Keywords(zq::TCore& core, const Options& o) {
    const auto& args = o.positional;
    if (args.size() < 2) throw UsageError{"keywords needs an action and a PATH"};
    const std::string& action = args[0];
    // The counts include the action word itself, which is why the message below says one less; 0
    // stands for an unknown action.
    const size_t want = action == "list" ? 2 : action == "add" || action == "delete" ? 3 : action == "modify" ? 4 : 0;
    if (want == 0) throw UsageError{"unknown keywords action: " + action};
    if (args.size() != want) throw UsageError{"keywords " + action + " takes " + std::to_string(want - 1) + " arguments"};

    LoadIndex(core, o.db);
    // Checked before anything is changed, so a mistyped path ends in an error and the index file
    // is not rewritten.
    if (core.FindNode(args[1]) == zq::kNoNode) {
        throw CommandError{"no item at " + args[1]};
    }
    const std::u16string path = zq::platform::ToUtf16(args[1]);
    if (action == "list") {
        std::vector<std::string> list;
        core.GetAttributesList(path, list);
        for (const std::string& k : list) Out(k + "\n");
        return 0;
    }
    if (action == "add") core.AddAttribute(path, args[2]);
    else if (action == "delete") core.DeleteAttribute(path, args[2]);
    else core.ModifyAttribute(path, args[2], args[3]);
    // The change is in this process's core only until it is saved; `list` has returned by now and
    // writes nothing.
    if (!core.SaveDB()) {
        Err("could not save " + o.db + "\n");
        return kUsageError;
    }
    return 0;
}

int Run(const std::vector<std::string>& args) {
    Options o = Parse(args);
    // Declared before the core, which is given it by reference, so that it is destroyed after it.
    ConsoleHost host;
    zq::TCore core(o.db, host);
    if (o.command == "index") {
        // The drives must be mapped before IndexAllDrives runs.
        MapDrives(o.drives);
        if (!o.areas.empty()) core.SetIndexingArea(false, &o.areas);
        // As the wizard does: a rebuild starts from the index there is, so
        // that its keywords go to attributes.dat and come back after the
        // build. An index that cannot be read is built anew; the keywords
        // then come from the attributes.dat an earlier build left.
        if (zq::platform::FileExists(o.db) || zq::platform::FileExists(core.EngineFile(zq::files::kDebugCopy))) {
            // Without this an unreadable index would end the process in IndexLost, before the
            // rebuild that replaces it. The result of LoadDB is ignored for the same reason.
            host.quiet = true;
            core.LoadDB();
            host.quiet = false;
        }
        core.IndexAllDrives();
        if (!core.SaveDB()) {
            Err("could not save " + o.db + "\n");
            return kUsageError;
        }
        Out(std::to_string(core.IndexedCount()) + " files are in the index now.\n");
        return 0;
    }
    if (o.command == "dump") {
        LoadIndex(core, o.db);
        Dump(core);
        return 0;
    }
    if (o.command == "search") return Search(core, o);
    if (o.command == "keywords") return Keywords(core, o);
    throw UsageError{"unknown command: " + o.command};
}

}  // namespace

int main(int argc, char** argv) {
    // Only collation is taken from the user; character classes and number formats stay those of
    // the "C" locale.
    std::setlocale(LC_COLLATE, "");  // the name and type sorts follow the user's locale
    try {
        return Run(zq::tools::Arguments(argc, argv));
    } catch (const UsageError& e) {
        Err("zq: " + e.text + "\n" + kUsage);
    } catch (const CommandError& e) {
        Err("zq: " + e.text + "\n");
    } catch (const std::exception& e) {
        Err(std::string("zq: ") + e.what() + "\n");
    }
    return kUsageError;
}
