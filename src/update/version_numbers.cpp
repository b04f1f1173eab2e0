/*
 * Compares version texts by their runs of decimal digits, with every other character serving only
 * as a separator.
 */
#include "update/version_numbers.h"

#include <algorithm>
#include <limits>

#include "base/text.h"

namespace quorvin {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view prepare_version(std::string_view text) {
  text = trim(text);
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return text;
}

}  // namespace

std::vector<std::uint32_t> parse_version_numbers(std::string_view text) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_ascii_digit(text[i])) {
      ++i;
      continue;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && is_ascii_digit(text[i]); ++i) {
      // Digits are still consumed after an overflow, so the whole oversized run is skipped. value
      // is at most kLargest before each step, so value * 10 + 9 fits in 64 bits. Example:
      // "1.99999999999.3" gives [1, 3].
      if (overflow) continue;
      value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
      overflow = value > kLargest;
    }
    if (!overflow) numbers.push_back(static_cast<std::uint32_t>(value));
  }
  return numbers;
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
  const std::vector<std::uint32_t> left = parse_version_numbers(prepare_version(candidate));
  const std::vector<std::uint32_t> right = parse_version_numbers(prepare_version(current));
  const std::size_t positions = std::max(left.size(), right.size());
  for (std::size_t i = 0; i < positions; ++i) {
    // Missing positions count as 0. "1.2" against "1.2.0" is equal and not newer, while "1.2.1"
    // against "1.2" is newer.
    const std::uint32_t a = i < left.size() ? left[i] : 0;
    const std::uint32_t b = i < right.size() ? right[i] : 0;
    if (a != b) return a > b;
  }
  // Equal at every position, including when both texts have no numbers at all.
  return false;
}

}  // namespace quorvin
