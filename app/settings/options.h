// The settings of options.ini: one struct, read and written key by key
// through the Windows profile functions, in the order of the settings table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zq::app {

struct Options {
    // [Common]
    int RunMinimized = 1;
    int Pinned = 0;
    int ReindexingDaysDelta = 7;
    int FirstTimeShow = 0;
    int IndexRemovables = 1;
    int Indexed = 0;
    int FileDetails = 1;
    int Startup = 1;
    platform::DateTime LastReindex = 0;
    int BlockInTaskBar = 1;
    int KelmPinned = 0;
    int MinimizeWarning = 0;
    // [Troubleshooting]
    int DisableWatch = 0;
    int DisableBackgroundReindexing = 0;
    int DisableAutosaving = 0;
    int DisableSavingOnExit = 0;
    int DisableContextMenu = 0;
    // Ours: 1 = no catch-up of the fixed drives after start-up.
    int DisableCatchUp = 0;
    // [IndexingArea], ours: written after the table's keys. AreaFolders as
    // Count and Folder1..FolderN, so any path fits.
    int AreaAll = 1;
    std::vector<std::string> AreaFolders;
    // [SearchBox], ours: the hotkey of the program's own search box
    // ("Ctrl+Alt+Space"; empty: none), and the hotkey whose clash with
    // another program was last reported (each clash is reported once).
    std::string SearchBoxHotkey = "Ctrl+Alt+Space";
    std::string ReportedHotkeyClash;
    // [Web], ours: read only; empty keys fall back to the defaults.
    std::string HomePage;
    std::string ProductPage;
    std::string SupportPage;
};

// Reads every key; a missing file or key and text that is not a number give
// the default. `decimalSeparator` is the one LastReindex was written with
// (a plain '.' is accepted as well).
Options ReadOptions(const std::string& iniPath, char decimalSeparator);
// Writes [Common], [Troubleshooting] and [IndexingArea] in table order and
// flushes the file. False when the file could not be written.
bool WriteOptions(const std::string& iniPath, const Options& options, char decimalSeparator);

// A web address that leads somewhere: http:// or https://, and a host other
// than the names kept for examples (example.com, .net, .org and the names
// below them, and anything under .example or .invalid), which the built-in
// defaults use until a distributor sets real ones.
bool IsRealWebAddress(const std::string& address);

// [Placement]: where the results window was last left. Each coordinate is
// read on its own; one missing or not a number stays as it was.
struct WindowPlacement {
    int x = 0;
    int y = 0;
};
WindowPlacement ReadPlacement(const std::string& iniPath, WindowPlacement current);
// Writes X and Y and flushes the file.
bool WritePlacement(const std::string& iniPath, WindowPlacement placement);

// The user's decimal separator (GetLocaleInfo, LOCALE_SDECIMAL); '.' when
// the locale gives none of one character.
char UserDecimalSeparator();

// Integer text as the options file holds it: optional blanks and sign, then
// decimal digits that fit 32 bits; nothing else.
std::optional<int> ParseInteger(const std::string& text);
// A date-time as decimal text with `separator` (or '.'); finite values only.
std::optional<double> ParseDateTime(const std::string& text, char separator);
// Up to 15 significant digits, `separator` for the decimal point.
std::string FormatDateTime(double value, char separator);

}  // namespace zq::app
