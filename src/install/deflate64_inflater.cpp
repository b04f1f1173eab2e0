#include "install/deflate64_inflater.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace quorvin {

namespace {

constexpr unsigned kMaxCodeLength = 15;
constexpr std::size_t kHistory = 64 * 1024;
constexpr std::size_t kFlushAt = kHistory + 256 * 1024;
constexpr std::size_t kLongestMatch = 65538;

constexpr std::array<std::uint16_t, 29> kLengthBase = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint32_t, 32> kDistanceBase = {
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> kDistanceExtra = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A canonical Huffman code as one lookup table indexed by the next `max_length` bits.
class HuffmanTable {
 public:
  // False when the lengths over-subscribe the code space.
  bool build(const std::uint8_t* lengths, unsigned count) {
    std::array<unsigned, kMaxCodeLength + 1> per_length{};
    for (unsigned i = 0; i < count; ++i) ++per_length[lengths[i]];
    per_length[0] = 0;
    int left = 1;
    max_length_ = 0;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
      left <<= 1;
      left -= static_cast<int>(per_length[len]);
      if (left < 0) return false;
      if (per_length[len] != 0) max_length_ = len;
    }
    entries_.assign(std::size_t{1} << max_length_, 0);
    std::array<unsigned, kMaxCodeLength + 2> next_code{};
    unsigned code = 0;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
      code = (code + per_length[len - 1]) << 1;
      next_code[len] = code;
    }
    for (unsigned symbol = 0; symbol < count; ++symbol) {
      unsigned len = lengths[symbol];
      if (len == 0) continue;
      unsigned value = next_code[len]++;
      unsigned reversed = 0;
      for (unsigned i = 0; i < len; ++i) reversed |= ((value >> i) & 1u) << (len - 1 - i);
      for (std::size_t i = reversed; i < entries_.size(); i += std::size_t{1} << len) {
        entries_[i] = static_cast<std::uint16_t>(symbol << 4 | len);
      }
    }
    return true;
  }

  unsigned max_length() const { return max_length_; }
  // Symbol and code length of the code in the low bits of `bits`; length 0: no such code.
  std::uint16_t lookup(std::uint64_t bits) const {
    return entries_[bits & ((std::uint64_t{1} << max_length_) - 1)];
  }

 private:
  std::vector<std::uint16_t> entries_;
  unsigned max_length_ = 0;
};

class Inflater {
 public:
  Inflater(DeflateVariant variant, const InputChunks& input, const OutputSink& sink)
      : variant_(variant), input_(input), sink_(sink), window_(kFlushAt + kLongestMatch) {}

  Status run() {
    bool final_block = false;
    while (!final_block) {
      if (!need(3)) return failure();
      final_block = take(1) != 0;
      unsigned type = take(2);
      Status block;
      if (type == 0) {
        block = stored_block();
      } else if (type == 1) {
        block = fixed_block();
      } else if (type == 2) {
        block = dynamic_block();
      } else {
        return damaged("invalid block type");
      }
      if (!block.ok()) return block;
    }
    return flush_all();
  }

 private:
  // --- input ---------------------------------------------------------------------------

  bool next_chunk() {
    if (ended_) return false;
    Result<std::span<const std::uint8_t>> chunk = input_();
    if (!chunk.ok()) {
      error_ = std::move(chunk).error();
      ended_ = true;
      return false;
    }
    if (chunk->empty()) {
      ended_ = true;
      return false;
    }
    next_ = chunk->data();
    end_ = next_ + chunk->size();
    return true;
  }

  // Makes at least `n` bits available (n <= 32); false when the input ends first.
  bool need(unsigned n) {
    while (bit_count_ < n) {
      if (next_ == end_ && !next_chunk()) return false;
      bits_ |= static_cast<std::uint64_t>(*next_++) << bit_count_;
      bit_count_ += 8;
    }
    return true;
  }

  unsigned take(unsigned n) {
    auto value = static_cast<unsigned>(bits_ & ((std::uint64_t{1} << n) - 1));
    bits_ >>= n;
    bit_count_ -= n;
    return value;
  }

  Status failure() {
    if (error_) return *error_;
    return damaged(variant_ == DeflateVariant::Deflate64 ? "unexpected end of Deflate64 stream"
                                                          : "unexpected end of deflate stream");
  }

  static Status damaged(const char* reason) { return LauncherError::io(reason); }

  // Decodes one symbol; -1 when the code is invalid or the input ends (see `error_`).
  int decode(const HuffmanTable& table) {
    need(table.max_length());  // near the end of the stream fewer bits may remain
    std::uint16_t entry = table.lookup(bits_);
    unsigned len = entry & 15u;
    if (len == 0 || len > bit_count_) return -1;
    take(len);
    return entry >> 4;
  }

  Status bad_code() {
    if (error_ || ended_) return failure();
    return damaged("invalid Huffman code");
  }

  // --- output --------------------------------------------------------------------------

  Status flush_if_full() {
    if (position_ < kFlushAt) return {};
    if (Status sent = sink_({window_.data() + flushed_, position_ - flushed_}); !sent.ok()) {
      return sent;
    }
    std::memmove(window_.data(), window_.data() + position_ - kHistory, kHistory);
    position_ = flushed_ = kHistory;
    return {};
  }

  Status flush_all() {
    if (position_ == flushed_) return {};
    Status sent = sink_({window_.data() + flushed_, position_ - flushed_});
    flushed_ = position_;
    return sent;
  }

  // --- blocks --------------------------------------------------------------------------

  Status stored_block() {
    take(bit_count_ % 8);
    if (!need(32)) return failure();
    unsigned length = take(16);
    unsigned complement = take(16);
    if ((length ^ 0xFFFFu) != complement) return damaged("invalid stored block lengths");
    while (length > 0) {
      if (Status flushed = flush_if_full(); !flushed.ok()) return flushed;
      if (bit_count_ >= 8) {  // bytes still in the bit buffer come first
        window_[position_++] = static_cast<std::uint8_t>(take(8));
        ++produced_;
        --length;
      } else {
        if (next_ == end_ && !next_chunk()) return failure();
        std::size_t n = std::min<std::size_t>(
            {length, static_cast<std::size_t>(end_ - next_), kFlushAt + kLongestMatch - position_});
        std::memcpy(window_.data() + position_, next_, n);
        next_ += n;
        position_ += n;
        produced_ += n;
        length -= static_cast<unsigned>(n);
      }
    }
    return {};
  }

  Status fixed_block() {
    if (!fixed_built_) {
      std::array<std::uint8_t, 288> lengths{};
      std::fill(lengths.begin(), lengths.begin() + 144, 8);
      std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
      std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
      std::fill(lengths.begin() + 280, lengths.end(), 8);
      fixed_literals_.build(lengths.data(), 288);
      std::array<std::uint8_t, 32> distances{};
      distances.fill(5);
      fixed_distances_.build(distances.data(), 32);
      fixed_built_ = true;
    }
    return codes(fixed_literals_, fixed_distances_);
  }

  Status dynamic_block() {
    if (!need(14)) return failure();
    unsigned literal_count = take(5) + 257;
    unsigned distance_count = take(5) + 1;
    unsigned code_length_count = take(4) + 4;
    unsigned max_distances = variant_ == DeflateVariant::Deflate64 ? 32 : 30;
    if (literal_count > 286 || distance_count > max_distances) {
      return damaged("too many length or distance symbols");
    }
    std::array<std::uint8_t, 19> code_lengths{};
    for (unsigned i = 0; i < code_length_count; ++i) {
      if (!need(3)) return failure();
      code_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(take(3));
    }
    HuffmanTable code_length_table;
    if (!code_length_table.build(code_lengths.data(), 19)) return damaged("invalid code lengths set");

    std::array<std::uint8_t, 286 + 32> lengths{};
    unsigned filled = 0;
    while (filled < literal_count + distance_count) {
      int symbol = decode(code_length_table);
      if (symbol < 0) return bad_code();
      if (symbol < 16) {
        lengths[filled++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      std::uint8_t repeated = 0;
      unsigned count;
      if (symbol == 16) {
        if (filled == 0) return damaged("invalid bit length repeat");
        repeated = lengths[filled - 1];
        if (!need(2)) return failure();
        count = 3 + take(2);
      } else if (symbol == 17) {
        if (!need(3)) return failure();
        count = 3 + take(3);
      } else {
        if (!need(7)) return failure();
        count = 11 + take(7);
      }
      if (filled + count > literal_count + distance_count) {
        return damaged("invalid bit length repeat");
      }
      std::fill_n(lengths.begin() + filled, count, repeated);
      filled += count;
    }
    if (lengths[256] == 0) return damaged("invalid code -- missing end-of-block");
    HuffmanTable literals;
    HuffmanTable distances;
    if (!literals.build(lengths.data(), literal_count)) {
      return damaged("invalid literal/lengths set");
    }
    if (!distances.build(lengths.data() + literal_count, distance_count)) {
      return damaged("invalid distances set");
    }
    return codes(literals, distances);
  }

  Status codes(const HuffmanTable& literals, const HuffmanTable& distances) {
    const bool wide = variant_ == DeflateVariant::Deflate64;
    const std::size_t max_distance_symbol = wide ? 31 : 29;
    while (true) {
      if (Status flushed = flush_if_full(); !flushed.ok()) return flushed;
      int symbol = decode(literals);
      if (symbol < 0) return bad_code();
      if (symbol < 256) {
        window_[position_++] = static_cast<std::uint8_t>(symbol);
        ++produced_;
        continue;
      }
      if (symbol == 256) return {};
      unsigned index = static_cast<unsigned>(symbol) - 257;
      if (index >= kLengthBase.size()) return damaged("invalid literal/length code");
      std::size_t length;
      if (index == 28 && wide) {
        if (!need(16)) return failure();
        length = 3 + take(16);
      } else {
        unsigned extra = kLengthExtra[index];
        if (!need(extra)) return failure();
        length = kLengthBase[index] + take(extra);
      }
      int distance_symbol = decode(distances);
      if (distance_symbol < 0) return bad_code();
      if (static_cast<std::size_t>(distance_symbol) > max_distance_symbol) {
        return damaged("invalid distance code");
      }
      unsigned extra = kDistanceExtra[distance_symbol];
      if (!need(extra)) return failure();
      std::size_t distance = kDistanceBase[distance_symbol] + take(extra);
      if (distance > produced_) return damaged("invalid distance too far back");
      copy_match(distance, length);
    }
  }

  void copy_match(std::size_t distance, std::size_t length) {
    std::uint8_t* to = window_.data() + position_;
    const std::uint8_t* from = to - distance;
    if (distance >= length) {
      std::memcpy(to, from, length);
    } else {
      for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
    }
    position_ += length;
    produced_ += length;
  }

  DeflateVariant variant_;
  const InputChunks& input_;
  const OutputSink& sink_;
  std::optional<LauncherError> error_;
  bool ended_ = false;
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint64_t bits_ = 0;
  unsigned bit_count_ = 0;

  std::vector<std::uint8_t> window_;
  std::size_t position_ = 0;
  std::size_t flushed_ = 0;
  std::uint64_t produced_ = 0;  // bytes produced so far; bounds the distances

  bool fixed_built_ = false;
  HuffmanTable fixed_literals_;
  HuffmanTable fixed_distances_;
};

}  // namespace

Status inflate_stream(DeflateVariant variant, const InputChunks& input, const OutputSink& sink) {
  return Inflater(variant, input, sink).run();
}

}  // namespace quorvin
