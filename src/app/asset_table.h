#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quorvin {

// One file of the embedded web interface: its request path ("/" and the path relative to the
// front-end folder) and its bytes as stored, brotli-compressed.
struct EmbeddedAsset {
  std::string_view path;
  const std::uint8_t* data;
  std::size_t size;
};

struct AssetDisplacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

// The build's table of embedded files, laid out as a perfect-hash map: the hash key is chosen by
// the build so that every bucket's keys land on distinct slots with one displacement pair.
// `entries` keep the order in which the build was given the files; `slots` maps a slot to its
// entry.
struct AssetTable {
  std::uint64_t hash_key;
  std::span<const AssetDisplacement> displacements;
  std::span<const EmbeddedAsset> entries;
  std::span<const std::uint32_t> slots;
};

// Hashing shared by the build tool and the lookup.
namespace asset_hash {

struct Hashes {
  std::uint32_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};

constexpr std::uint64_t finalize(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

constexpr Hashes hash(std::uint64_t key, std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ key;
  for (char c : text) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 0x100000001b3ULL;
  }
  std::uint64_t a = finalize(h);
  std::uint64_t b = finalize(a ^ key);
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a),
          static_cast<std::uint32_t>(b >> 32)};
}

constexpr std::uint32_t slot(const Hashes& h, AssetDisplacement d, std::uint32_t slot_count) {
  std::uint64_t mixed = static_cast<std::uint64_t>(h.f1) * d.d1 + h.f2 + d.d2;
  return static_cast<std::uint32_t>(mixed % slot_count);
}

}  // namespace asset_hash

// The entry stored under exactly `path`, or null.
const EmbeddedAsset* find_asset(const AssetTable& table, std::string_view path);

// The content type an embedded file is served with, chosen by its extension.
std::string_view asset_content_type(std::string_view path);

}  // namespace quorvin
