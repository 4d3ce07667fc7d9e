// TEMPORARY (not to be committed): stand-ins until the drag and clipboard branches merge.
#pragma once
#include <string>
#include <vector>
#include <windows.h>
namespace zq::app {
void CopyFilesToClipboard(const std::string& text);
void CutFilesToClipboard(const std::string& text);
}
