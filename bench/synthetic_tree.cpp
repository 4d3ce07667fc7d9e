/*
 * Builds a made-up file system from a seed and an item count, then hands it out as an in-memory
 * index, as real sparse files on disk, or as a text summary. Generate draws everything from one
 * random stream and lays the items out as drives, then folders level by level, then files, with
 * each parent before its children. FillTree, Materialize and DriveLetters rely on that order, and
 * items refer to each other by index. Adding, removing or moving a random draw changes everything
 * drawn after it, so such a change also needs a new kGeneratorVersion.
 */
#include "bench/synthetic_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "platform/platform.h"

#ifndef ZQ_BENCH_DATA_DIR
// Used when the build defines no folder; being relative, it is resolved against the working
// directory.
#define ZQ_BENCH_DATA_DIR "bench-data"
#endif

namespace zq::bench {
namespace {

// Bumped whenever the generator changes, so stale on-disk copies are rebuilt.
constexpr int kGeneratorVersion = 2;

// "Now" of the synthetic machine: 2024-06-01 00:00; times reach ten years back.
constexpr DateTime kNow = 45444.0;
constexpr double kYears = 10.0;

// splitmix64: tiny, and the same numbers on every platform and library
// (the standard distributions are not).
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    // The state only ever moves by a fixed odd step and the mixing works on a copy, so any seed
    // will do, zero included.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The
    // result can be 0 but is always below 1, which the logarithms and index calculations further
    // down depend on.
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    // Scales the upper 32 random bits to 0..n-1 by multiplying and shifting instead of taking a
    // remainder. With n = 10 and upper bits 0x80000000, the product shifted down by 32 is 5.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(((Next() >> 32) * n) >> 32); }
    // Both ends are included: Range(2, 4) is 2 + Below(3), so 2, 3 or 4. hi must not be less than
    // lo.
    int Range(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<uint32_t>(hi - lo + 1))); }
    bool Chance(double p) { return Uniform() < p; }
    // Box-Muller transform: two uniform draws make one value with mean 0 and deviation 1. The
    // logarithm takes 1 - u, which lies above 0 and at most 1, so it stays finite even when u is
    // 0.
    double Normal() {
        double u = Uniform(), v = Uniform();
        return std::sqrt(-2.0 * std::log(1.0 - u)) * std::cos(2.0 * M_PI * v);
    }
    template <typename T, size_t N>
    const T& Pick(const std::array<T, N>& a) { return a[Below(N)]; }
    template <typename T>
    const T& Pick(const std::vector<T>& a) { return a[Below(static_cast<uint32_t>(a.size()))]; }

private:
    uint64_t state_;
};

// ---------------------------------------------------------------------------
// Vocabulary

const std::array<const char*, 160> kWords = {
    "report", "annual", "budget", "meeting", "notes", "project", "summary", "draft", "final", "review",
    "invoice", "contract", "letter", "resume", "plan", "schedule", "minutes", "proposal", "presentation", "agenda",
    "photo", "holiday", "family", "birthday", "wedding", "garden", "beach", "mountain", "city", "trip",
    "music", "album", "track", "live", "remix", "cover", "song", "demo", "session", "concert",
    "main", "window", "dialog", "button", "string", "buffer", "parser", "reader", "writer", "stream",
    "config", "settings", "options", "utils", "helper", "manager", "service", "client", "server", "handler",
    "index", "table", "list", "tree", "node", "graph", "cache", "queue", "stack", "map",
    "test", "sample", "example", "template", "default", "common", "core", "base", "shared", "internal",
    "install", "setup", "update", "patch", "release", "debug", "build", "package", "module", "plugin",
    "data", "export", "import", "backup", "archive", "temp", "old", "new", "copy", "version",
    "user", "account", "profile", "login", "password", "security", "network", "device", "driver", "system",
    "image", "icon", "logo", "banner", "background", "theme", "style", "font", "color", "layout",
    "game", "level", "player", "score", "save", "world", "sound", "effect", "texture", "model",
    "customer", "order", "product", "price", "sales", "market", "quarter", "finance", "tax", "payroll",
    "chapter", "book", "lesson", "course", "homework", "thesis", "paper", "article", "journal", "essay",
    "john", "mary", "smith", "office", "home", "work", "school", "travel", "recipe", "history",
};

// Some names begin with one of these: more scripts, a letter outside the
// basic plane, and accents both composed and combining.
const std::array<const char*, 10> kScriptWords = {
    "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82",          // Russian, composed
    "\xE6\x8A\xA5\xE5\x91\x8A",                          // Chinese
    "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",  // Greek
    "Caf\xC3\xA9",                                       // composed
    "Cafe\xCC\x81",                                      // combining, as from a Mac
    "\xC3\x9C" "bersicht",                               // German
    "\xD8\xAA\xD9\x82\xD8\xB1\xD9\x8A\xD8\xB1",          // Arabic
    "\xF0\x9F\x8E\x89",                                  // emoji
    "\xED\x95\x9C\xEA\xB8\x80",                          // Korean
    "na\xC3\xAFve",
};

// A few percent of names carry one of these.
const std::array<const char*, 24> kForeignWords = {
    "Größe", "Übersicht", "Bericht", "Straße", "Résumé", "Café", "Été", "Réunion",
    "Отчёт", "Документы", "Фото", "Музыка", "写真", "資料", "報告書", "音楽",
    "Ελλάδα", "Αρχείο", "Año", "Niño", "Canción", "Łódź", "Żółw", "Çiçek",
};

const std::array<const char*, 18> kArtists = {
    "The Beatles", "Miles Davis", "Nirvana", "Adele", "Radiohead", "Daft Punk", "Queen", "Björk", "Metallica",
    "ABBA", "Coldplay", "Pink Floyd", "Madonna", "Moby", "Sade", "Muse", "Portishead", "Röyksopp",
};

const std::array<const char*, 40> kFolderWords = {
    "Documents", "Pictures", "Music", "Videos", "Downloads", "Desktop", "Projects", "src", "include", "lib",
    "bin", "obj", "Release", "Debug", "x64", "build", "docs", "assets", "images", "resources",
    "Program Files", "Common Files", "System32", "drivers", "config", "Temp", "cache", "logs", "Backup", "Archive",
    "node_modules", "packages", "vendor", "tests", "scripts", "tools", "Photos", "Work", "Personal", "Old",
};

const std::array<const char*, 12> kHiddenNames = {
    ".git", ".svn", ".config", ".cache", ".vscode", ".idea", ".DS_Store", ".gitignore", ".bashrc", ".npmrc",
    ".editorconfig", ".metadata",
};

const std::array<const char*, 10> kKeywordWords = {
    "Work", "My Photos", "Project", "Taxes", "Important", "Family", "Музыка", "Travel", "Archive 2019", "Todo",
};

// The values index kThemeWeights and the table in ThemeExtensions, so the three must keep the same
// order. kThemeCount stays last, as it sizes both arrays.
enum Theme { kPhotos, kDocs, kCode, kSystem, kMusic, kWeb, kLibs, kLogs, kThemeCount };

// Share of folders per theme.
constexpr std::array<double, kThemeCount> kThemeWeights = {0.13, 0.13, 0.28, 0.18, 0.06, 0.08, 0.06, 0.08};

struct ExtChoice {
    const char* ext;
    // Relative to the other entries of the same list; PickExtension adds them up, so they need not
    // reach 100.
    double weight;
    double medianSize;  // bytes
    double sigma;       // of the natural log of the size
};

// One row per theme, in enum order. The table is static, so the references handed out stay valid
// for the whole run.
const std::vector<ExtChoice>& ThemeExtensions(Theme t) {
    static const std::array<std::vector<ExtChoice>, kThemeCount> table = {{
        {{".jpg", 60, 2.5e6, 0.8}, {".JPG", 15, 3e6, 0.7}, {".png", 15, 3e5, 1.5}, {".gif", 3, 5e4, 1.2},
         {".bmp", 2, 1e6, 1.0}, {".mp4", 3, 5e7, 1.5}, {".ini", 2, 200, 0.5}},
        {{".doc", 15, 6e4, 1.0}, {".docx", 20, 4e4, 1.0}, {".pdf", 20, 3e5, 1.5}, {".txt", 15, 4e3, 1.5},
         {".xls", 6, 5e4, 1.2}, {".xlsx", 8, 3e4, 1.2}, {".ppt", 3, 1e6, 1.2}, {".rtf", 2, 2e4, 1.0},
         {".lnk", 8, 1500, 0.3}, {".odt", 2, 3e4, 1.0}, {".url", 1, 200, 0.3}},
        {{".h", 22, 6e3, 1.2}, {".cpp", 20, 2e4, 1.2}, {".c", 6, 1.5e4, 1.2}, {".js", 14, 8e3, 1.6},
         {".py", 8, 6e3, 1.2}, {".java", 5, 8e3, 1.2}, {".cs", 4, 8e3, 1.2}, {".o", 6, 3e4, 1.3},
         {".json", 4, 2e3, 1.8}, {".xml", 3, 4e3, 1.6}, {".txt", 2, 2e3, 1.5}, {".md", 2, 4e3, 1.2},
         {".pyc", 3, 8e3, 1.2}, {".ts", 3, 5e3, 1.3}},
        {{".dll", 45, 2e5, 1.6}, {".exe", 12, 3e5, 1.8}, {".mui", 12, 2e4, 1.2}, {".sys", 5, 8e4, 1.3},
         {".manifest", 6, 1500, 0.6}, {".cat", 5, 1e4, 1.0}, {".inf", 4, 8e3, 1.2}, {".ini", 3, 500, 1.0},
         {".dat", 4, 5e4, 2.5}, {".log", 3, 2e4, 2.0}, {".xml", 3, 4e3, 1.5}},
        {{".mp3", 70, 5e6, 0.5}, {".flac", 8, 3e7, 0.4}, {".m4a", 8, 5e6, 0.5}, {".wma", 6, 4e6, 0.5},
         {".jpg", 4, 1e5, 0.8}, {".m3u", 2, 500, 0.8}, {".avi", 2, 7e8, 0.6}},
        {{".html", 25, 2e4, 1.2}, {".htm", 6, 1.5e4, 1.2}, {".css", 12, 8e3, 1.4}, {".js", 22, 2e4, 1.8},
         {".png", 15, 8e3, 1.5}, {".gif", 8, 3e3, 1.3}, {".svg", 6, 3e3, 1.2}, {".xml", 3, 3e3, 1.2},
         {".json", 3, 2e3, 1.5}},
        {{"", 30, 5e5, 1.5}, {".so", 10, 4e5, 1.5}, {".a", 10, 8e5, 1.5}, {".jar", 20, 4e5, 1.5},
         {".lib", 10, 5e5, 1.5}, {".pyd", 5, 2e5, 1.3}, {".dll", 15, 3e5, 1.5}},
        {{".log", 40, 5e4, 2.2}, {".tmp", 15, 1e4, 2.5}, {".bak", 10, 5e4, 2.0}, {".json", 10, 3e3, 1.5},
         {".xml", 8, 5e3, 1.5}, {".db", 5, 2e6, 2.0}, {".cfg", 7, 800, 1.0}, {".dat", 5, 1e5, 2.5}},
    }};
    return table[t];
}

const ExtChoice& PickExtension(Rng& rng, Theme t) {
    const auto& list = ThemeExtensions(t);
    double total = 0;
    for (const auto& e : list) total += e.weight;
    // Walks along the weights until the draw is used up. For kPhotos the total is 100: a draw of
    // 70 leaves 10 after ".jpg" (60) and falls below zero at ".JPG" (15), which is taken.
    double x = rng.Uniform() * total;
    for (const auto& e : list) {
        if ((x -= e.weight) < 0) return e;
    }
    // Reached only if rounding leaves a sliver of x after the last weight.
    return list.back();
}

Theme PickTheme(Rng& rng) {
    double x = rng.Uniform();
    // The same walk as in PickExtension, but the shares already add up to 1. A draw of 0.30 passes
    // kPhotos and kDocs (0.13 each) and ends in kCode. The return after the loop covers rounding.
    for (int t = 0; t < kThemeCount; ++t) {
        if ((x -= kThemeWeights[t]) < 0) return static_cast<Theme>(t);
    }
    return kCode;
}

std::string Capitalized(std::string w) {
    // Only ASCII letters change; the bytes of a multi-byte UTF-8 letter are outside a..z and pass
    // through untouched.
    if (!w.empty() && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 32);
    return w;
}

std::string Upper(std::string w) {
    for (char& c : w) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return w;
}

std::string Digits(Rng& rng, int count) {
    std::string s;
    // Leading zeros may occur, and a count of 0 gives an empty string, which the system names make
    // use of.
    for (int i = 0; i < count; ++i) s.push_back(static_cast<char>('0' + rng.Below(10)));
    return s;
}

std::string Padded(int value, int width) {
    // Pads but never cuts: 7 at width 2 becomes "07", while 123 at width 2 stays "123".
    std::string s = std::to_string(value);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

std::string Word(Rng& rng) { return rng.Pick(kWords); }

// "Annual Report", "annual_report", "annualReport", "AnnualReport", "annual-report"
std::string Phrase(Rng& rng, int words, int style) {
    std::string out;
    for (int i = 0; i < words; ++i) {
        std::string w = Word(rng);
        // Styles 0 to 4 follow the order of the examples above. Any other value, such as the 5
        // passed for documents and music, gives "Annual report".
        switch (style) {
            case 0:  // Title Case with spaces
                if (i) out.push_back(' ');
                out += Capitalized(w);
                break;
            case 1:
                if (i) out.push_back('_');
                out += w;
                break;
            case 2:
                out += i ? Capitalized(w) : w;
                break;
            case 3:
                out += Capitalized(w);
                break;
            case 4:
                if (i) out.push_back('-');
                out += w;
                break;
            default:  // sentence case with spaces
                if (i) out.push_back(' ');
                out += i ? w : Capitalized(w);
                break;
        }
    }
    return out;
}

struct Stamp {
    int year, month, day, hour, minute, second;
};

Stamp StampOf(DateTime t) {
    // Civil date from days since 1899-12-30 (days since 1970 + 25569).
    int64_t days = static_cast<int64_t>(std::floor(t)) - 25569;
    // The fraction of the day is the time of day; it is below 1, so secs stays within 0..86399.
    double frac = t - std::floor(t);
    int secs = static_cast<int>(frac * 86400);
    // Moves day 0 to 1 March of year 0. Years that start in March have the leap day at their end,
    // which keeps the month arithmetic regular. The count then splits into eras of 400 years, each
    // 146097 days long. The division rounds toward zero, so this holds for dates from that day on;
    // the tree's dates reach back only ten years from kNow.
    days += 719468;
    int64_t era = days / 146097;
    unsigned doe = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365. For kNow, days is 739343, era 5 and doe
    // 8858, so yoe is 8852 / 365 = 24 and the year 2024.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int y = static_cast<int>(yoe) + static_cast<int>(era) * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March = 0, and 153 days make up each run of five months. For kNow, doy is
    // 92, mp is 462 / 153 = 3 and d is 92 - 92 + 1 = 1, which gives 1 June.
    unsigned mp = (5 * doy + 2) / 153;
    int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    return {y + (m <= 2), m, d, secs / 3600, secs / 60 % 60, secs % 60};
}

std::string Version(Rng& rng) {
    std::string v = std::to_string(rng.Range(0, 12)) + "." + std::to_string(rng.Range(0, 20));
    // Gives "3.14" or, in six cases of ten, "3.14.7".
    if (rng.Chance(0.6)) v += "." + std::to_string(rng.Range(0, 40));
    return v;
}

// A file name, extension included, for a folder of theme `t`.
std::string FileStem(Rng& rng, Theme t, DateTime when) {
    // Gives the part before the extension, which FileName adds. The dates in names come from the
    // time the item was created, so name and time stamp agree.
    Stamp s = StampOf(when);
    switch (t) {
        case kPhotos:
            // Shared case labels act as weights: two draws of five give the camera form, such as
            // "IMG_20240503_140709" for 3 May 2024, 14:07:09.
            switch (rng.Below(5)) {
                case 0:
                case 1:
                    return "IMG_" + std::to_string(s.year) + Padded(s.month, 2) + Padded(s.day, 2) + "_" +
                           Padded(s.hour, 2) + Padded(s.minute, 2) + Padded(s.second, 2);
                case 2: return "DSC" + Digits(rng, 5);
                case 3:
                    return "Screenshot " + std::to_string(s.year) + "-" + Padded(s.month, 2) + "-" +
                           Padded(s.day, 2) + " " + Padded(s.hour, 2) + Padded(s.minute, 2) + Padded(s.second, 2);
                default: return Phrase(rng, 1, 0) + " " + std::to_string(s.year) + " " + Digits(rng, 3);
            }
        case kDocs:
            switch (rng.Below(6)) {
                case 0: return Phrase(rng, 2, 0) + " " + std::to_string(s.year);
                case 1: return Capitalized(Word(rng)) + "_" + Digits(rng, 5);
                case 2: return "CV - " + Capitalized(Word(rng)) + " " + Capitalized(Word(rng));
                case 3: return Phrase(rng, rng.Range(2, 4), 5);
                case 4: return Phrase(rng, 2, 0) + " (" + Padded(s.month, 2) + "-" + std::to_string(s.year) + ")";
                default: return Phrase(rng, rng.Range(1, 3), 0);
            }
        case kCode:
            switch (rng.Below(6)) {
                case 0: return Phrase(rng, rng.Range(1, 3), 3);
                case 1: return Phrase(rng, rng.Range(1, 3), 1);
                case 2: return Phrase(rng, rng.Range(2, 3), 2);
                case 3: return "test_" + Phrase(rng, rng.Range(1, 2), 1);
                case 4: return Phrase(rng, rng.Range(1, 2), 4) + "-" + Version(rng) + ".min";
                default: return Phrase(rng, rng.Range(1, 2), 3);
            }
        case kSystem:
            switch (rng.Below(5)) {
                // Two words run together with the second cut to four letters, such as "parser" and
                // "stream" with two digits: "parserstre42". substr takes a shorter word whole, so
                // "map" is no problem.
                case 0: return Word(rng) + Word(rng).substr(0, 4) + Digits(rng, rng.Range(0, 3));
                case 1: return "api-ms-win-" + Word(rng) + "-" + Word(rng) + "-l1-" + Digits(rng, 1) + "-0";
                case 2: return "Microsoft." + Phrase(rng, 2, 3) + "." + Phrase(rng, 1, 3);
                case 3: return Upper(Word(rng).substr(0, 5)) + Digits(rng, 2);
                default: return "KB" + Digits(rng, 7);
            }
        case kMusic:
            if (rng.Chance(0.2)) return "Track " + Padded(rng.Range(1, 20), 2);
            return Padded(rng.Range(1, 20), 2) + " - " + rng.Pick(kArtists) + " - " + Phrase(rng, rng.Range(1, 3), 5);
        case kWeb:
            switch (rng.Below(3)) {
                case 0: return Phrase(rng, rng.Range(1, 2), 4);
                case 1: return Phrase(rng, rng.Range(1, 2), 1);
                default: return Word(rng);
            }
        case kLibs:
            return "lib" + Word(rng) + (rng.Chance(0.4) ? Word(rng) : std::string());
        // kLogs ends up here, so a theme added without its own case would get log names.
        default:
            switch (rng.Below(4)) {
                case 0:
                    return Word(rng) + "-" + std::to_string(s.year) + "-" + Padded(s.month, 2) + "-" +
                           Padded(s.day, 2);
                case 1: return Phrase(rng, 2, 1) + "_" + std::to_string(s.year) + Padded(s.month, 2) + Padded(s.day, 2);
                case 2: return "~" + Word(rng) + Digits(rng, 4);
                default: return Word(rng);
            }
    }
}

std::string FileName(Rng& rng, Theme t, DateTime when, uint64_t& size) {
    // The theme is drawn evenly and may come out the same, so about 17 files in 100 really differ
    // from their folder. Only this file's copy changes, not the folder's theme.
    if (rng.Chance(0.2)) t = static_cast<Theme>(rng.Below(kThemeCount));  // strays
    const ExtChoice& ext = PickExtension(rng, t);
    std::string name;
    // The empty extension of kLibs is a marker for versioned shared libraries, whose ending is
    // built here instead.
    if (t == kLibs && ext.ext[0] == 0) {
        // libfoo.so.1, libfoo.so.2.4.1
        name = FileStem(rng, t, when) + ".so." + std::to_string(rng.Range(0, 6));
        if (rng.Chance(0.5)) name += "." + std::to_string(rng.Range(0, 20)) + "." + std::to_string(rng.Range(0, 9));
    } else if (t == kLibs && std::strcmp(ext.ext, ".jar") == 0) {
        name = Phrase(rng, rng.Range(1, 2), 4) + "-" + Version(rng) + ext.ext;
    } else if (t == kCode && rng.Chance(0.03)) {
        // These names stand alone: the extension drawn above is left out of the name but still
        // decides the size below.
        static const std::array<const char*, 8> bare = {"Makefile", "README", "LICENSE", "CMakeLists.txt",
                                                         "Dockerfile", "AUTHORS", "ChangeLog", "configure"};
        name = rng.Pick(bare);
    } else {
        name = FileStem(rng, t, when) + ext.ext;
    }
    if (rng.Chance(0.03)) {
        // A foreign word in place of the start, or in front.
        std::string w = rng.Pick(kForeignWords);
        // The cut is at half the name or at its first dot, whichever comes first, so the extension
        // survives. "report.pdf" is cut at 5, not 6, leaving "t.pdf" behind the foreign word.
        // Without a dot, find gives npos and the half wins.
        name = rng.Chance(0.5) ? w + " " + name : w + name.substr(std::min<size_t>(name.size() / 2, name.find('.')));
    }
    // Empty files are made on purpose: they have a path of their own in Materialize and in the
    // benchmark's count of duplicates.
    if (rng.Chance(0.03)) {
        size = 0;
    } else {
        // Log-normal sizes: half lie below the median, with a long tail above it. One deviation
        // up, a ".jpg" with median 2.5e6 and sigma 0.8 comes to about 5.6e6 bytes. The cap holds
        // back the rare huge draw.
        double s = ext.medianSize * std::exp(ext.sigma * rng.Normal());
        size = static_cast<uint64_t>(std::min(s, 9.0e9));
    }
    return name;
}

std::string FolderName(Rng& rng, Theme t, DateTime when) {
    Stamp s = StampOf(when);
    // As in FileStem, shared labels are weights: three draws of ten take a common folder name, and
    // the last two go to the default phrase.
    switch (rng.Below(10)) {
        case 0:
        case 1:
        case 2: return rng.Pick(kFolderWords);
        case 3: return std::to_string(s.year);
        case 4:
            switch (t) {
                case kPhotos: return Phrase(rng, 1, 0) + " " + std::to_string(s.year);
                case kMusic: return rng.Pick(kArtists);
                case kCode: return Phrase(rng, 1, 1);
                case kSystem: return Phrase(rng, 1, 3) + "-" + Version(rng);
                default: return Phrase(rng, 2, 0);
            }
        case 5: return Phrase(rng, 1, 0) + " v" + Version(rng);
        case 6:
            if (rng.Chance(0.1)) {
                static const char kHex[] = "0123456789ABCDEF";
                std::string g = "{";
                for (int i = 0; i < 32; ++i) {
                    // A dash goes in before these digits, which gives groups of 8, 4, 4, 4 and 12
                    // as in a GUID.
                    if (i == 8 || i == 12 || i == 16 || i == 20) g.push_back('-');
                    g.push_back(kHex[rng.Below(16)]);
                }
                return g + "}";
            }
            return std::to_string(s.year) + "-" + Padded(s.month, 2) + "-" + Padded(s.day, 2);
        case 7: return rng.Chance(0.15) ? std::string(rng.Pick(kForeignWords)) : Phrase(rng, 1, 1);
        default: return Phrase(rng, rng.Range(1, 3), rng.Chance(0.5) ? 0 : 3);
    }
}

// Created within the last ten years, later dates likelier; used at or after.
void PickTimes(Rng& rng, SyntheticTree::Item& item) {
    // The power pulls the draw toward 0, which is toward now: a draw of 0.5 becomes about 0.38, or
    // some 1384 days back instead of 1826.
    double back = kYears * 365.25 * std::pow(rng.Uniform(), 1.4);
    item.createdTime = kNow - back;
    // An exponential span with a mean of 120 days, capped at the item's age so that no write falls
    // after kNow.
    double write = std::min(back, -std::log(1.0 - rng.Uniform()) * 120.0);
    item.writeTime = item.createdTime + write * rng.Uniform();
    // Three items in ten are opened again after creation; the others get 0 here, and the max below
    // makes their last use the last write.
    double access = rng.Chance(0.3) ? std::min(back, -std::log(1.0 - rng.Uniform()) * 300.0) : 0;
    item.usedTime = std::max(item.writeTime, item.createdTime + access);
    // Whole seconds: what the on-disk copy can carry round.
    auto secs = [](DateTime t) { return std::floor(t * 86400.0) / 86400.0; };
    item.createdTime = secs(item.createdTime);
    item.writeTime = secs(item.writeTime);
    item.usedTime = secs(item.usedTime);
}

// Folder depth shares, from depth 1 on.
constexpr std::array<double, 20> kDepthWeights = {0.1, 3, 9, 14, 16, 15, 12, 9, 7, 5,
                                                 3.5, 2.5, 1.5, 1, 0.6, 0.4, 0.3, 0.2, 0.1, 0.05};

// The key by which two names count as the same: Generate uses it to keep siblings apart, Describe
// to count extensions regardless of case.
std::string LowerKey(std::string_view name) { return platform::LowerCase(name); }

// "name (2).ext" for the second item that would take "name.ext".
std::string Numbered(const std::string& name, int n) {
    // The search starts at 1 so that a leading dot does not count as the start of an extension.
    // ".gitignore" becomes ".gitignore (2)", and "libfoo.so.1" becomes "libfoo (2).so.1".
    size_t dot = name.find('.', 1);
    std::string tag = " (" + std::to_string(n) + ")";
    if (dot == std::string::npos) return name + tag;
    return name.substr(0, dot) + tag + name.substr(dot);
}

// Day 25569 is 1 January 1970. Rounding to nearest matters, since a whole second stored as a
// fraction of a day can lie just below it, and truncation would lose a second. kNow gives 19875
// days, or 1717200000.
int64_t UnixSeconds(DateTime t) { return static_cast<int64_t>(std::llround((t - 25569.0) * 86400.0)); }

void WriteAll(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered data may fail to reach the disk only at the close, so its result counts too. fclose
    // stands first in the condition so that it runs even after a short write.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) throw std::runtime_error("cannot write " + path);
}

std::string ReadAll(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    // A missing file reads as empty text; Materialize then sees a marker that does not match and
    // builds the tree.
    if (!f) return {};
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

}  // namespace

const std::vector<std::vector<std::string>>& SyntheticTree::KeywordSets() {
    static const std::vector<std::vector<std::string>> sets = [] {
        std::vector<std::vector<std::string>> s;
        // Ten sets of one keyword each come first, then two with several. Items store the position
        // plus one, so reordering the sets changes which keywords existing seeds give.
        for (const char* w : kKeywordWords) s.push_back({w});
        s.push_back({"Work", "Project"});
        s.push_back({"My Photos", "Family", "Travel"});
        return s;
    }();
    return sets;
}

SyntheticTree SyntheticTree::Generate(uint64_t seed, uint32_t itemCount) {
    SyntheticTree tree;
    tree.seed_ = seed;
    tree.itemCount_ = itemCount;
    // Multiplying by an odd number maps different seeds to different states, so neighbouring seeds
    // do not share a stream from the start.
    Rng rng(seed * 0x2545F4914F6CDD1Dull + 1);

    const std::array<char, 2> letters = {'C', 'D'};
    const uint32_t drives = letters.size();
    // Six items in a hundred are folders: 1,000,000 items make 60,000 folders and 940,000 files.
    // The drives come on top of itemCount.
    const uint32_t folders = std::min<uint32_t>(itemCount, static_cast<uint32_t>(std::llround(itemCount * 0.06)));
    const uint32_t files = itemCount - folders;

    std::vector<Item>& items = tree.items_;
    // Names and themes run parallel to items by index, and themes covers only drives and folders.
    // Names stay separate strings until the end because later steps still change them.
    std::vector<std::string> names;
    std::vector<Theme> themes;
    items.reserve(drives + itemCount);
    names.reserve(drives + itemCount);

    for (uint32_t d = 0; d < drives; ++d) {
        Item it;
        it.kind = kDrive;
        // A drive is its own parent, so code that follows parent must leave out drives first or it
        // would make a drive its own child.
        it.parent = d;
        items.push_back(it);
        names.push_back(std::string{letters[d], ':'});
        themes.push_back(kSystem);
    }

    // Folders level by level; a parent is picked with a skew, so that some
    // folders have many subfolders and most have few.
    double depthTotal = 0;
    for (double w : kDepthWeights) depthTotal += w;
    std::vector<uint32_t> previous;  // folders one level up
    for (uint32_t d = 0; d < drives; ++d) previous.push_back(d);
    uint32_t made = 0;
    for (size_t level = 0; level < kDepthWeights.size() && made < folders; ++level) {
        // The shares are divided by their total, so they need not add up to 100: with 60,000
        // folders the first level gets ceil(60000 * 0.1 / 100.25) = 60. Rounding up gives each
        // level at least one folder while any are left, so previous is never empty for the next
        // level. The last level takes the remainder.
        uint32_t count = level + 1 == kDepthWeights.size()
                             ? folders - made
                             : std::min<uint32_t>(folders - made,
                                                  static_cast<uint32_t>(std::ceil(folders * kDepthWeights[level] / depthTotal)));
        std::vector<uint32_t> current;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t parent;
            if (level == 0) {
                parent = rng.Chance(0.7) ? 0 : 1;  // most on C:
            } else {
                // The power favours low indexes, so folders made early in a level gather more
                // subfolders. With 60 candidates, a draw of 0.5 gives index 18. The draw is below
                // 1, which keeps the index in range.
                parent = previous[static_cast<size_t>(previous.size() * std::pow(rng.Uniform(), 1.7))];
            }
            Item it;
            it.kind = kFolder;
            it.parent = parent;
            it.depth = static_cast<uint16_t>(level + 1);
            PickTimes(rng, it);
            // Themes run in families: three subfolders in four keep their parent's theme, while
            // folders in a drive's root always draw their own.
            Theme theme = level == 0 || rng.Chance(0.25) ? PickTheme(rng) : themes[parent];
            // The index has to be taken before the push below, while size() is still the slot this
            // folder will get.
            current.push_back(static_cast<uint32_t>(items.size()));
            names.push_back(FolderName(rng, theme, it.createdTime));
            themes.push_back(theme);
            items.push_back(it);
        }
        made += count;
        previous = std::move(current);
    }

    // Files: heavy-tailed weights per folder; a tenth of the folders holds
    // only subfolders; the drive roots hold a handful.
    std::vector<double> cumulative;
    cumulative.reserve(items.size());
    double sum = 0;
    for (uint32_t i = 0; i < items.size(); ++i) {
        double w;
        if (items[i].kind == kDrive) w = 0.5;
        else if (rng.Chance(0.1)) w = 0;
        else w = std::min(2000.0, std::pow(1.0 - rng.Uniform(), -1.0 / 1.1));
        sum += w;
        cumulative.push_back(sum);
    }
    const size_t folderEnd = items.size();
    for (uint32_t i = 0; i < files; ++i) {
        // Each folder owns the stretch of the running sum that its weight added. With sums 0.5,
        // 1.0, 1.0, 3.2, a draw of 0.7 finds index 1 and a draw of 1.0 finds index 3; index 2, of
        // weight 0, is never found.
        double x = rng.Uniform() * sum;
        uint32_t parent = static_cast<uint32_t>(std::upper_bound(cumulative.begin(), cumulative.end(), x) -
                                                cumulative.begin());
        // Keeps the index within the folders should rounding bring x up to the full sum.
        parent = std::min<uint32_t>(parent, static_cast<uint32_t>(folderEnd - 1));
        Item it;
        it.kind = kFile;
        it.parent = parent;
        it.depth = static_cast<uint16_t>(items[parent].depth + 1);
        PickTimes(rng, it);
        uint64_t size = 0;
        names.push_back(FileName(rng, themes[parent], it.createdTime, size));
        it.size = size;
        items.push_back(it);
    }

    // More scripts, on every sixtieth name: with the foreign words, about
    // one name in twenty is not ASCII.
    for (size_t i = drives + 7; i < items.size(); i += 60) {
        // i runs 9, 69, 129 and so on, so i / 60 counts 0, 1, 2 and the ten words take turns.
        // Folders get them as well as files, and no random draw is spent.
        names[i] = std::string(kScriptWords[(i / 60) % kScriptWords.size()]) + " " + names[i];
    }

    // Hidden items and keywords.
    const size_t keywordSets = KeywordSets().size();
    for (size_t i = drives; i < items.size(); ++i) {
        if (rng.Chance(0.01)) {
            // Describe recognises hidden items by this negative bias, not by the dot in the name.
            items[i].scoreBias = -8;
            names[i] = rng.Chance(0.3) ? std::string(rng.Pick(kHiddenNames)) : "." + names[i];
        }
        // Counts from 1, because 0 stands for no keywords; readers subtract 1 to index
        // KeywordSets.
        if (rng.Chance(0.001)) items[i].keywordSet = static_cast<uint16_t>(1 + rng.Below(static_cast<uint32_t>(keywordSets)));
    }

    // Names unique within a folder, ignoring case, as on Windows.
    std::vector<uint32_t> firstChild(items.size(), UINT32_MAX), nextSibling(items.size(), UINT32_MAX);
    // Links the children of each folder into a list held in two arrays, ended by UINT32_MAX. Going
    // backwards while adding at the front leaves every list in rising index order. This pass must
    // follow the renaming above, which can create new clashes.
    for (size_t i = items.size(); i-- > drives;) {
        nextSibling[i] = firstChild[items[i].parent];
        firstChild[items[i].parent] = static_cast<uint32_t>(i);
    }
    std::unordered_set<std::string> seen;
    // Files have no children, so the parents end at folderEnd.
    for (size_t p = 0; p < folderEnd; ++p) {
        seen.clear();
        for (uint32_t c = firstChild[p]; c != UINT32_MAX; c = nextSibling[c]) {
            std::string& name = names[c];
            // The first holder keeps its name and later ones are numbered: after "a.txt", a
            // sibling "A.txt" becomes "A (2).txt". Numbered names go into seen as well, so they
            // cannot clash with a sibling that comes later.
            if (seen.insert(LowerKey(name)).second) continue;
            for (int n = 2;; ++n) {
                std::string candidate = Numbered(name, n);
                if (seen.insert(LowerKey(candidate)).second) {
                    name = std::move(candidate);
                    break;
                }
            }
        }
    }

    size_t total = 0;
    for (const auto& n : names) total += n.size();
    // All names end up in one string, and each item keeps its place and length in bytes. The
    // offset has 32 bits and the length 16, which bounds the total and the single name.
    tree.names_.reserve(total);
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].nameOffset = static_cast<uint32_t>(tree.names_.size());
        items[i].nameLength = static_cast<uint16_t>(names[i].size());
        tree.names_ += names[i];
    }
    return tree;
}

std::vector<char> SyntheticTree::DriveLetters() const {
    std::vector<char> letters;
    for (const Item& it : items_) {
        // Drives are at the front of the list, so the first other item ends the search.
        if (it.kind != kDrive) break;
        letters.push_back(Name(it)[0]);
    }
    return letters;
}

size_t SyntheticTree::FillTree(IndexTree& tree) const {
    // Nodes are made depth first, parent before children, the order in
    // which a scan or a load makes them: the layout of the node and name
    // storage then matches a real index, and so does the speed of walks.
    std::vector<uint32_t> childCount(items_.size(), 0);
    std::vector<uint32_t> firstChild(items_.size(), UINT32_MAX), nextSibling(items_.size(), UINT32_MAX);
    for (size_t i = items_.size(); i-- > 0;) {
        const Item& it = items_[i];
        if (it.kind == kDrive) continue;
        // Counted beforehand so that room for a node's children can be reserved in one go, before
        // the first is appended.
        ++childCount[it.parent];
        nextSibling[i] = firstChild[it.parent];
        firstChild[it.parent] = static_cast<uint32_t>(i);
    }
    const auto& sets = KeywordSets();
    // Makes one node and hangs it under its parent, which must exist already. Drives get no times,
    // and folders get size 0.
    auto make = [&](uint32_t i, NodeId parent) {
        const Item& it = items_[i];
        NodeFacts f;
        f.ScoreBias = it.scoreBias;
        if (it.kind == kDrive) {
            f.Kind = kKindFixedDrive;
            f.Size = -1;
        } else {
            f.Kind = it.kind == kFolder ? kKindFolder : kKindFile;
            f.Size = it.kind == kFolder ? 0 : static_cast<int64_t>(it.size);
            f.UsedTime = it.usedTime;
            f.CreatedTime = it.createdTime;
        }
        NodeId id = tree.NewNode(Name(it), f);
        tree.ReserveChildren(id, childCount[i]);
        tree.AppendChild(parent, id);
        if (it.keywordSet) tree.SetKeywords(id, sets[it.keywordSet - 1]);
        return id;
    };
    // One level of the walk, kept on an explicit stack instead of recursion.
    struct Frame {
        uint32_t next;  // next child item to make
        NodeId node;
    };
    std::vector<Frame> stack;
    for (uint32_t d = 0; d < items_.size() && items_[d].kind == kDrive; ++d) {
        stack.push_back({firstChild[d], make(d, IndexTree::kRoot)});
        while (!stack.empty()) {
            Frame& top = stack.back();
            // This folder has no children left, so the walk goes on with its parent. After a
            // drive's own frame is gone, the outer loop starts on the next drive.
            if (top.next == UINT32_MAX) {
                stack.pop_back();
                continue;
            }
            uint32_t i = top.next;
            // Move on to the sibling before anything is pushed, since growing the stack can leave
            // the reference dangling.
            top.next = nextSibling[i];
            NodeId id = make(i, top.node);
            if (firstChild[i] != UINT32_MAX) stack.push_back({firstChild[i], id});  // `top` dies here
        }
    }
    // Includes the drives, so it is larger than the item count given to Generate.
    return items_.size();
}

std::string SyntheticTree::Materialize(const std::string& cacheRoot, bool* reused) const {
    namespace fs = std::filesystem;
    // Trees of different seed or size lie side by side under cacheRoot and do not replace each
    // other.
    const std::string dir = cacheRoot + "/" + std::to_string(seed_) + "-" + std::to_string(itemCount_);
    const std::string marker = dir + "/complete";
    const std::string signature = "zq synthetic tree v" + std::to_string(kGeneratorVersion) + " seed " +
                                  std::to_string(seed_) + " items " + std::to_string(itemCount_) + "\n";
    if (reused) *reused = false;
    // The marker is written after everything else, so a build that was cut short has none and is
    // made anew. A signature of another generator version does not match either.
    if (ReadAll(marker) == signature) {
        if (reused) *reused = true;
        return dir;
    }
    std::error_code ec;
    // An error here is overwritten by the next call. Drive folders left behind would still be
    // noticed, as mkdir fails on a name that exists.
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    if (ec) throw std::runtime_error("cannot create " + dir + ": " + ec.message());

    // Folders first, parents before children (the generator's order).
    std::vector<std::string> paths(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        // Files come last in the list, so the first one ends the folders. The paths of files stay
        // empty.
        if (it.kind == kFile) break;
        // A drive becomes a folder named by its letter alone, without the colon.
        paths[i] = it.kind == kDrive ? dir + "/" + std::string(1, Name(it)[0])
                                     : paths[it.parent] + "/" + std::string(Name(it));
        if (mkdir(paths[i].c_str(), 0755) != 0) throw std::runtime_error("mkdir " + paths[i] + ": " + strerror(errno));
    }

    // Files, folder by folder, on every core: create, set a sparse size and
    // the times, close.
    std::vector<std::vector<uint32_t>> filesOf(items_.size());
    for (uint32_t i = 0; i < items_.size(); ++i) {
        if (items_[i].kind == kFile) filesOf[items_[i].parent].push_back(i);
    }
    auto times = [](const Item& it, struct timespec ts[2]) {
        // futimens and utimensat take the access time first, then the modification time. The
        // creation time has no place here and is not carried to disk.
        ts[0] = {static_cast<time_t>(UnixSeconds(it.usedTime)), 0};
        ts[1] = {static_cast<time_t>(UnixSeconds(it.writeTime)), 0};
    };
    std::atomic<size_t> nextFolder{0};
    std::atomic<bool> failed{false};
    std::string failure;
    std::mutex failureMutex;
    auto worker = [&] {
        // Each fetch_add hands one index to one thread, so no two threads fill the same folder.
        // Once a thread has failed, the others stop before taking another one.
        for (size_t f; !failed && (f = nextFolder.fetch_add(1)) < filesOf.size();) {
            if (filesOf[f].empty()) continue;
            int dirFd = open(paths[f].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            bool ok = dirFd >= 0;
            std::string name;
            for (size_t k = 0; ok && k < filesOf[f].size(); ++k) {
                const Item& it = items_[filesOf[f][k]];
                // openat needs text ending in a null, which a view into the shared name string
                // does not have.
                name.assign(Name(it));
                // Opening relative to the folder spares the system the whole path for each file.
                // O_EXCL turns two equal names into an error instead of letting one overwrite the
                // other.
                int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd < 0) {
                    ok = false;
                    break;
                }
                struct timespec ts[2];
                times(it, ts);
                // Sets the length without writing data, so even large files take next to no disk
                // space. It has to come before futimens, because changing the length also changes
                // the modification time.
                if (it.size > 0 && ftruncate(fd, static_cast<off_t>(it.size)) != 0) ok = false;
                if (futimens(fd, ts) != 0) ok = false;
                close(fd);
            }
            if (dirFd >= 0) close(dirFd);
            if (!ok) {
                // Several threads may fail at once; the lock keeps the message whole, and the last
                // one written is reported.
                std::lock_guard lock(failureMutex);
                failure = paths[f] + "/" + name + ": " + strerror(errno);
                failed = true;
            }
        }
    };
    // hardware_concurrency may return 0 when the number is not known, hence at least one thread;
    // eight is the most.
    unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    // After the joins no thread can still write failure, so it is read without the lock.
    for (auto& t : pool) t.join();
    if (failed) throw std::runtime_error("cannot create " + failure);

    // Folder times last: creating their contents moved them.
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        if (it.kind != kFolder) continue;
        struct timespec ts[2];
        times(it, ts);
        utimensat(AT_FDCWD, paths[i].c_str(), ts, 0);
    }
    WriteAll(marker, signature);
    return dir;
}

std::string SyntheticTree::Describe() const {
    size_t folders = 0, files = 0, hidden = 0, keywords = 0, nonAscii = 0, zero = 0, nameBytes = 0;
    std::map<int, size_t> depths;
    std::map<std::string, size_t> exts;
    std::vector<uint32_t> perFolder(items_.size(), 0);
    int maxDepth = 0;
    for (const Item& it : items_) {
        if (it.kind == kDrive) continue;
        std::string_view n = Name(it);
        nameBytes += n.size();
        if (it.kind == kFolder) ++folders;
        else {
            ++files;
            ++perFolder[it.parent];
            if (it.size == 0) ++zero;
            size_t dot = n.rfind('.');
            // A name whose only dot comes first, like ".gitignore", counts as having no extension.
            // For "libfoo.so.1" the last dot decides, and the entry is ".1".
            std::string ext = dot == std::string_view::npos || dot == 0 ? "(none)" : LowerKey(n.substr(dot));
            // Gathers long endings into one entry; the length includes the dot, so ".class" would
            // still fit and ".manifest" does not.
            if (ext.size() > 6) ext = "(other)";
            ++exts[ext];
        }
        if (it.scoreBias < 0) ++hidden;
        if (it.keywordSet) ++keywords;
        if (std::any_of(n.begin(), n.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) ++nonAscii;
        ++depths[it.depth];
        maxDepth = std::max<int>(maxDepth, it.depth);
    }
    size_t items = folders + files;
    auto pct = [&](size_t n) {
        char b[32];
        // A tree without items prints 0.00% instead of dividing by zero.
        std::snprintf(b, sizeof b, "%.2f%%", items ? 100.0 * n / items : 0.0);
        return std::string(b);
    };
    std::vector<uint32_t> counts;
    for (size_t i = 0; i < items_.size(); ++i) {
        // Includes drives and folders without files. The drives keep the list from being empty,
        // which the reads of the median and the last element need.
        if (items_[i].kind != kFile) counts.push_back(perFolder[i]);
    }
    std::sort(counts.begin(), counts.end());
    char line[256];
    std::string out;
    std::snprintf(line, sizeof line,
                  "seed %llu: %zu items, %zu folders (%s), %zu files; drives %zu\n",
                  static_cast<unsigned long long>(seed_), items, folders, pct(folders).c_str(), files,
                  items_.size() - items);
    out += line;
    std::snprintf(line, sizeof line,
                  "mean name length %.1f bytes; non-ASCII names %s; hidden %s; with keywords %s; empty files %s\n",
                  items ? static_cast<double>(nameBytes) / items : 0.0, pct(nonAscii).c_str(), pct(hidden).c_str(),
                  pct(keywords).c_str(), pct(zero).c_str());
    out += line;
    std::snprintf(line, sizeof line, "files per folder: median %u, 99th percentile %u, max %u\n",
                  counts[counts.size() / 2], counts[counts.size() * 99 / 100], counts.back());
    out += line;
    out += "items per depth:";
    for (auto [d, n] : depths) out += " " + std::to_string(d) + ":" + pct(n);
    out += " (max " + std::to_string(maxDepth) + ")\n";
    std::vector<std::pair<size_t, std::string>> top;
    for (auto& [e, n] : exts) top.emplace_back(n, e);
    // Sorting through reverse iterators puts the largest count first; equal counts come in falling
    // order of extension.
    std::sort(top.rbegin(), top.rend());
    out += "top extensions:";
    for (size_t i = 0; i < top.size() && i < 24; ++i) out += " " + top[i].second + " " + pct(top[i].first);
    out += "\n";
    return out;
}

std::string DefaultBenchDataDir() {
    const char* env = std::getenv("ZQ_BENCH_DATA");
    // A variable that is set but empty is treated like one that is not set.
    return env && *env ? std::string(env) : std::string(ZQ_BENCH_DATA_DIR);
}

}  // namespace zq::bench
