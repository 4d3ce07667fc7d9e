/*
 * Keeps a single atomic count, so that threads can change it without a lock.
 */
#include "shellext/common/module_count.h"

#include <atomic>

namespace zq::shellext {

namespace {
std::atomic<long> gObjects{0};
}

void ModuleAddRef() { ++gObjects; }
void ModuleRelease() { --gObjects; }
long ModuleObjectCount() { return gObjects.load(); }

}  // namespace zq::shellext
