// "Favourite Keywords": the dialog that edits the favourites file. One per
// process, not modal, on a window thread of its own; it reads the file
// afresh each time it is shown, OK writes it, Cancel and the close box only
// hide it (which ends it: nothing is kept for the next showing).
#pragma once

#include <windows.h>

#include "shellext/contextmenu/favourites.h"

namespace zq::shellext {

// Shows the dialog, or brings the one that is open to the front; returns at
// once.
// `host`: the Explorer window the command came from (its monitor and dpi).
void ShowFavouritesForm(FavouritesFile file = FavouritesFile(), HWND host = nullptr);

}  // namespace zq::shellext
