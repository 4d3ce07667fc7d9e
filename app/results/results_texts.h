// The texts the results window shows: its messages, the nothing-found
// panel, the tool bar's and the title buttons' hints.
#pragma once

namespace zq::app {

// Go's refusals.
inline constexpr char kShortQueryMessage[] = "Please, enter file name containing at least 2 symbols!";
inline constexpr char kIndexingNowMessage[] =
    "Zephyrquill is indexing your hard drives now. Please, let Zephyrquill finish indexing and then repeat your "
    "query. You will be able to search files in several minutes.";

// The nothing-found panel.
inline constexpr char kNothingFoundTitle[] = "No matches found";
inline constexpr char kNothingFoundText[] =
    "There are no files with similar name in your system. Try to use less strict or more accurate query. Also "
    "try to guess synonym and check spelling. Please refer help for query rules and samples.";

// The tool bar's hints, in item order (the separator has none), and the
// captions of its two text items.
inline constexpr const char* kToolHints[] = {
    "Show small icons and filename only",
    "Show big icons, filename and file path",
    "Show big icons, filename, file path, size and last access date",
    "Show tree of results",
    "Specify sorting method for results",
    "Specify what Kelmwisket should do with dublicated files",
};
inline constexpr char kSortingCaption[] = "Sorting";
inline constexpr char kDuplicatesCaption[] = "Duplicates";

// The title buttons.
inline constexpr char kMenuButtonHint[] = "Main menu";
inline constexpr char kBoxButtonHint[] = "Show taskbar rectangle?";
inline constexpr char kPinButtonHint[] = "Stay on top?";
inline constexpr char kCloseButtonHint[] = "Minimize";
inline constexpr char kTaskbarSwitchExplanation[] =
    "This button IS NOT Minimize. To minimize Zephyrquill please use X button. Instead, this button controls "
    "appearing of Zephyrquill's rectangle in taskbar.";
// A picture of the pin or taskbar button is missing: "Cannot open file "<path>"."
inline constexpr char kCannotOpenFileBefore[] = "Cannot open file \"";
inline constexpr char kCannotOpenFileAfter[] = "\".";

}  // namespace zq::app
