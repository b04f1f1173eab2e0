#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "json/value.h"
#include "status/server_status.h"

namespace quorvin {

// A count of the status document: a JSON integer from 0 to 18446744073709551615 written
// without fraction or exponent. Anything else (a missing value included) is no count.
std::optional<std::uint64_t> document_count(const json::Value* value);

// The roster of a status document: the first of the keys `activePlayers`, `active_players` and
// `players` present in it decides; an array there is read by parse_active_players, any other
// value gives an empty roster.
std::vector<ActivePlayer> read_active_players(const json::Value& document);

// One entry per element, in order. An element that is not an object gives an entry with every
// field at its default. Strings are taken as written, the guild trimmed (blank: absent), counts
// keep their low 32 bits, and each identifier takes the first of its keys holding a count.
std::vector<ActivePlayer> parse_active_players(const json::Value::Array& elements);

}  // namespace quorvin
