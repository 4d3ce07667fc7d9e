// The texts the results window shows: its messages, the nothing-found
// panel and the tool bar's hints.
#pragma once

namespace zq::app {

// Go's refusals.
inline constexpr char kShortQueryMessage[] = "Please enter a file name of at least 2 characters!";
inline constexpr char kIndexingNowMessage[] =
    "Zephyrquill is indexing your hard drives now. Please let Zephyrquill finish indexing and then repeat your "
    "query. You will be able to search files in several minutes.";

// The nothing-found panel.
inline constexpr char kNothingFoundTitle[] = "No matches found";
inline constexpr char kNothingFoundText[] =
    "There are no files with a similar name on your system. Try a less strict or a more accurate query. Also "
    "try a synonym and check the spelling. Please refer to the help for query rules and samples.";

// The tool bar's hints, in item order (the separator has none), and the
// captions of its two text items. A view button's hint describes the layout
// it switches to: View1 two lines with big icons, View2 one line with small
// icons, View3 three lines.
inline constexpr const char* kToolHints[] = {
    "Show big icons, file name and file path",
    "Show small icons and file path only",
    "Show big icons, file name, file path, size and creation date",
    "Show results as a tree",
    "Choose how results are sorted",
    "Choose what Zephyrquill does with duplicate files",
};
inline constexpr char kSortingCaption[] = "Sorting";
inline constexpr char kDuplicatesCaption[] = "Duplicates";

}  // namespace zq::app
