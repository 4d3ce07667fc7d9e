/*
 * Gives tests throwaway folders, whole-file access in binary mode and a bounded polling wait. A
 * ScratchDir creates its folder when constructed and deletes it when destroyed, so what a test
 * keeps there must be read before the object goes out of scope.
 */
#include "tests/support/test_util.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace zq::test {

ScratchDir::ScratchDir() {
    // Two folders made within one clock tick still get different names.
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path dir = fs::temp_directory_path() /
                   ("zqtest-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(dir);
    path_ = dir.string();
    path_.push_back(static_cast<char>(fs::path::preferred_separator));
}

ScratchDir::~ScratchDir() {
    // Without the error_code a failed delete would throw out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string ScratchDir::File(std::string_view name) const { return path_ + std::string(name); }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        // The condition is tested before the clock, so even a zero bound gets one check, and a
        // last check follows the final sleep.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace zq::test
