// TEMPORARY (not to be committed)
#include "app/results/pending_parts.h"
#include "app/kelm.h"
namespace zq::app {
void CopyFilesToClipboard(const std::string&) {}
void CutFilesToClipboard(const std::string&) {}
// Answers that no popup is open, in step with OpenViewer, which reports false, and HideViewer,
// which does nothing.
bool TKelm::ViewerVisible() const { return false; }
void TKelm::HideViewer() {}
bool TKelm::OpenViewer(const TResult&, POINT, bool) { return false; }
void TKelm::ShowFilesMenu(POINT) {}
}
