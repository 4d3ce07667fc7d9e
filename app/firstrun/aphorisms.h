// The sayings the indexing wizard shows while it builds the index.
#pragma once

#include <array>

namespace zq::app {

struct Aphorism {
    const char* saying;
    const char* author;
};

// Entries 1 to 19 of the table are elements 0 to 18.
extern const std::array<Aphorism, 19> kAphorisms;

}  // namespace zq::app
