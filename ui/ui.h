// Everything of the widget layer in one include.
#pragma once

#include "ui/application.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/font.h"
#include "ui/form.h"
#include "ui/handles.h"
#include "ui/image.h"
#include "ui/menu.h"
#include "ui/screenshot.h"
#include "ui/shell.h"
#include "ui/timer.h"
#include "ui/toolbar.h"
#include "ui/tray.h"
