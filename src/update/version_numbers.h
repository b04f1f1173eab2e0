#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvin {

// The numbers of a version text: every maximal run of ASCII digits, left to right, read as a
// decimal unsigned 32-bit value (leading zeros allowed). Any other character only separates
// runs; a run above 4294967295 is left out and the runs after it are still read.
std::vector<std::uint32_t> parse_version_numbers(std::string_view text);

// True when `candidate` names a later version than `current`. Both texts are trimmed and lose
// every leading lowercase "v"; their numbers are compared position by position, a missing
// number counting 0. Equal versions, and two texts without numbers, are not newer.
bool is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace quorvin
