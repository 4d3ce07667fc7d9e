// Ids of the resources embedded in Zephyrquill.exe (zephyrquill.rc). Shared
// by the resource script and the code; plain #defines because windres reads
// this file too.
#pragma once

// Icons (16, 32 and 48 pixels in each). The program icon comes first, so
// that Explorer shows it for the exe.
#define ZQ_IDI_PROGRAM 1
#define ZQ_IDI_TRAY 2

// JPEG pictures (RCDATA).
#define ZQ_IDR_WIZARD 100          // indexing wizard, left side, 164x314
#define ZQ_IDR_DESKBAR_HOWTO 101   // taskbar with our search box, 420x90
#define ZQ_IDR_TOOLBAR_HOWTO 102   // Explorer tool bar with our search box, 420x90
#define ZQ_IDR_TOUR_BANNER 103     // tour banner, 500x60
#define ZQ_IDR_ABOUT 104           // about box, program picture, 96x96
// Tour pages, 200x150 each, in page order: intro, shortcuts, query,
// results, side panel, context menu, final.
#define ZQ_IDR_TOUR_PAGE_FIRST 110
#define ZQ_IDR_TOUR_PAGE_COUNT 7

// PNG menu pictures, 16x16 with transparency (RCDATA).
#define ZQ_IDR_MENU_SHOW 120   // "Show Results"
#define ZQ_IDR_MENU_TOUR 121   // "Quick Start Tour..."
#define ZQ_IDR_MENU_HELP 122   // "Advanced Help..."
#define ZQ_IDR_MENU_BLANK 123  // an empty 16x16 picture, to fill index 1 of a list

// Title-button pictures of the results window, 16x17 JPEG (RCDATA): the menu
// and minimise buttons (the pin and taskbar pictures are files, see below).
#define ZQ_IDR_BUTTON_MENU 130
#define ZQ_IDR_BUTTON_MENU_OVER 131
#define ZQ_IDR_BUTTON_CLOSE 132
#define ZQ_IDR_BUTTON_CLOSE_OVER 133

// Frame pieces of the results window, JPEG (RCDATA), in this order: up_left,
// up_tile, up_right, left_up, left_tile, left_down, right_up, right_tile,
// right_down, down_left, down_tile, down_right.
#define ZQ_IDR_FRAME_FIRST 140
#define ZQ_IDR_FRAME_COUNT 12

// Results tool bar pictures, 24x24 PNG with transparency (RCDATA).
#define ZQ_IDR_TOOL_VIEW1 160
#define ZQ_IDR_TOOL_VIEW2 161
#define ZQ_IDR_TOOL_VIEW3 162
#define ZQ_IDR_TOOL_TREE 163
#define ZQ_IDR_TOOL_TREE_DISABLED 164
#define ZQ_IDR_TOOL_SORTING 165
#define ZQ_IDR_TOOL_DUPLICATES 166

// File details popup pictures, 16x16 PNG with transparency (RCDATA): the
// Cut, Copy, Delete, Open parent folder and Paste into folder buttons, the
// copy-name and copy-path buttons, and the unpinned and pinned pictures.
#define ZQ_IDR_VIEWER_CUT 170
#define ZQ_IDR_VIEWER_COPY 171
#define ZQ_IDR_VIEWER_DELETE 172
#define ZQ_IDR_VIEWER_FOLDER 173
#define ZQ_IDR_VIEWER_PASTE 174
#define ZQ_IDR_VIEWER_TEXT 175
#define ZQ_IDR_VIEWER_PIN_OUT 176
#define ZQ_IDR_VIEWER_PIN_IN 177

// The title-button, frame, menu, tool bar and popup pictures come drawn at
// 150 % under their id + 1000 and at 200 % under id + 2000
// (ui::PictureResourceId).

// Files of the program folder made by the build (not resources):
//   Help\Help.chm
//   graphics\buttons\pin_in.jpg pin_in_over.jpg pin_out.jpg pin_out_over.jpg
//   graphics\buttons\taskbar_on.jpg taskbar_on_over.jpg taskbar_off.jpg taskbar_off_over.jpg
//   and each of these at 150 and 200 % beside it: pin_in_150.jpg, pin_in_200.jpg...
