// Fixed names of the main program and the maker's web addresses.
//
// The addresses are defaults: a [Web] section in options.ini (keys HomePage,
// ProductPage, SupportPage) overrides them, so that a distributor can point
// the menu and the about box elsewhere without a rebuild. The main window's
// class and caption are in messaging/protocol.h, where the extensions and
// tools that look for it find them.
#pragma once

namespace zq::app {

inline constexpr char kProgramName[] = "Zephyrquill";
inline constexpr char kMutexName[] = "Zephyrquill";

inline constexpr char kOptionsFile[] = "options.ini";
inline constexpr char kDatabaseFile[] = "db.dat";
inline constexpr char kDebugLogFile[] = "debug.log";
inline constexpr char kHelpFile[] = "Help\\Help.chm";
inline constexpr char kContextMenuDll[] = "WisketContextMenu.dll";
inline constexpr char kDebugSwitch[] = "/debug";
inline constexpr char kNoDataFolderMessage[] =
    "Zephyrquill cannot find or create a folder for your index and settings (%LOCALAPPDATA%\\Zephyrquill). "
    "Please check that your user profile is loaded and that this folder can be written.";

inline constexpr char kDefaultHomePage[] = "https://zephyrquill.example.org/";
inline constexpr char kDefaultProductPage[] = "https://zephyrquill.example.org/product/";
inline constexpr char kDefaultSupportPage[] = "https://zephyrquill.example.org/support/";

}  // namespace zq::app
