// Zephyrquill.exe: the resident tray program.
#include <windows.h>

#include "app/program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return zq::app::RunZephyrquill(); }
