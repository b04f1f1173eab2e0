#include "install/deflate64_inflater.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace quorvin {

namespace {

constexpr unsigned kMaxCodeLength = 15;
constexpr std::size_t kHistory = 64 * 1024;
constexpr std::size_t kFlushAt = kHistory + 256 * 1024;
constexpr std::size_t kLongestMatch = 65538;
// Match copies move whole 8-byte words and may write this far past the match's end.
constexpr std::size_t kCopySlack = 8;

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

// A table entry, one 32-bit word:
//   bits 0-4   code length in bits (0 in a slot no code reaches)
//   bits 5-7   kind
//   bits 8-12  extra bits that follow the code (for a subtable link: its index bits)
//   bits 16-31 value: the literal, the base length or distance, or the subtable's offset
enum Kind : std::uint32_t {
  kBase = 0,     // a length or distance: value plus the extra bits
  kLiteral = 1,  // a literal byte, or a code length in the code-length code
  kEnd = 2,      // end of block
  kLink = 3,     // the code is longer than the first table: look in the subtable
  kInvalid = 4,  // a symbol the format does not allow here
  kUnused = 5,   // no code of an incomplete set reaches this slot
};

constexpr std::uint32_t entry(Kind kind, unsigned length, unsigned extra, unsigned value) {
  return length | kind << 5 | extra << 8 | value << 16;
}
constexpr unsigned entry_length(std::uint32_t e) { return e & 31u; }
constexpr std::uint32_t entry_kind(std::uint32_t e) { return (e >> 5) & 7u; }
constexpr unsigned entry_extra(std::uint32_t e) { return (e >> 8) & 31u; }
constexpr unsigned entry_value(std::uint32_t e) { return e >> 16; }

// A canonical Huffman code as a table indexed by the next `root` bits, with subtables for the
// longer codes (one per `root`-bit prefix they share).
class HuffmanTable {
 public:
  enum class Use { CodeLengths, Literals, Distances };

  // False when the lengths over-subscribe the code space, or leave part of it unused: an
  // incomplete code is refused except for a literal/length or distance code of exactly one
  // code of one bit (an encoder's way of writing a single used distance). `symbol_entry` gives
  // each symbol's entry without its length.
  template <class SymbolEntry>
  bool build(const std::uint8_t* lengths, unsigned count, Use use, unsigned root_bits,
             SymbolEntry symbol_entry) {
    std::array<unsigned, kMaxCodeLength + 1> per_length{};
    for (unsigned i = 0; i < count; ++i) ++per_length[lengths[i]];
    per_length[0] = 0;
    unsigned max_length = 0;
    int left = 1;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
      left <<= 1;
      left -= static_cast<int>(per_length[len]);
      if (left < 0) return false;
      if (per_length[len] != 0) max_length = len;
    }
    if (max_length == 0) {
      // No code at all: every lookup fails, which only matters when a code is read.
      root_ = 1;
      entries_.assign(2, entry(kUnused, 0, 0, 0));
      return true;
    }
    if (left > 0 && (use == Use::CodeLengths || max_length != 1)) return false;

    // Symbols in canonical order: by code length, then by symbol.
    std::array<unsigned, kMaxCodeLength + 2> offset{};
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) offset[len + 1] = offset[len] + per_length[len];
    std::array<std::uint16_t, 320> sorted{};
    for (unsigned symbol = 0; symbol < count; ++symbol) {
      if (lengths[symbol] != 0) sorted[offset[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
    }
    const unsigned used = offset[kMaxCodeLength];  // offset[len] now ends length len

    root_ = std::min(root_bits, max_length);
    const std::size_t root_size = std::size_t{1} << root_;
    entries_.assign(root_size, entry(kUnused, 0, 0, 0));

    std::array<unsigned, kMaxCodeLength + 1> remaining = per_length;
    unsigned code = 0;  // the canonical code, most significant bit first
    unsigned len = 1;
    std::size_t sub_start = 0;
    unsigned sub_bits = 0;
    unsigned sub_prefix = ~0u;
    for (unsigned i = 0; i < used; ++i) {
      const unsigned symbol = sorted[i];
      while (lengths[symbol] != len) {
        code <<= 1;
        ++len;
      }
      const unsigned reversed = reverse(code, len);
      const std::uint32_t e = symbol_entry(symbol) | len;
      if (len <= root_) {
        for (std::size_t at = reversed; at < root_size; at += std::size_t{1} << len) entries_[at] = e;
      } else {
        const unsigned prefix = reversed & (root_size - 1);
        if (prefix != sub_prefix) {
          // The codes sharing this prefix follow one another; the subtable is as wide as the
          // space they fill needs.
          sub_prefix = prefix;
          sub_bits = len - root_;
          int space = 1 << sub_bits;
          space -= static_cast<int>(remaining[len]);
          while (space > 0 && root_ + sub_bits < max_length) {
            ++sub_bits;
            space <<= 1;
            space -= static_cast<int>(remaining[root_ + sub_bits]);
          }
          sub_start = entries_.size();
          entries_.resize(sub_start + (std::size_t{1} << sub_bits), entry(kUnused, 0, 0, 0));
          entries_[prefix] = entry(kLink, root_, sub_bits, static_cast<unsigned>(sub_start));
        }
        const std::size_t sub_size = std::size_t{1} << sub_bits;
        for (std::size_t at = reversed >> root_; at < sub_size; at += std::size_t{1} << (len - root_)) {
          entries_[sub_start + at] = e;
        }
      }
      --remaining[len];
      ++code;
    }
    return true;
  }

  // The entry for the code in the low bits of `bits` (bits past the input's end read as 0).
  std::uint32_t lookup(std::uint64_t bits) const {
    std::uint32_t e = entries_[bits & ((std::uint64_t{1} << root_) - 1)];
    if (entry_kind(e) == kLink) {
      e = entries_[entry_value(e) + ((bits >> root_) & ((std::uint64_t{1} << entry_extra(e)) - 1))];
    }
    return e;
  }

 private:
  static unsigned reverse(unsigned code, unsigned len) {
    unsigned reversed = 0;
    for (unsigned i = 0; i < len; ++i) reversed |= ((code >> i) & 1u) << (len - 1 - i);
    return reversed;
  }

  std::vector<std::uint32_t> entries_;
  unsigned root_ = 1;
};

constexpr unsigned kLiteralRootBits = 10;
constexpr unsigned kDistanceRootBits = 8;

}  // namespace

// What one stream leaves for the next: the window and the tables' memory.
struct Deflate64Inflater::Workspace {
  std::vector<std::uint8_t> window = std::vector<std::uint8_t>(kFlushAt + kLongestMatch + kCopySlack);
  std::optional<DeflateVariant> fixed_variant;  // the variant the fixed tables are built for
  HuffmanTable fixed_literals;
  HuffmanTable fixed_distances;
  HuffmanTable code_lengths;
  HuffmanTable literals;
  HuffmanTable distances;
};

namespace {

class Inflater {
 public:
  Inflater(DeflateVariant variant, const InputChunks& input, const OutputSink& sink,
           Deflate64Inflater::Workspace& workspace)
      : variant_(variant), input_(input), sink_(sink), work_(workspace), window_(workspace.window) {}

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

  // Fills the bit buffer to at least 56 bits, or with what is left of the input.
  void refill() {
    if (end_ - next_ >= 8) {
      std::uint64_t word;
      std::memcpy(&word, next_, 8);  // little-endian: the stream's bit order
      bits_ |= word << bit_count_;
      const unsigned bytes = (63 - bit_count_) >> 3;
      next_ += bytes;
      bit_count_ += bytes * 8;
      bits_ &= ~std::uint64_t{0} >> (64 - bit_count_);  // keep no bits of a byte not taken
      return;
    }
    while (bit_count_ <= 56) {
      if (next_ == end_ && !next_chunk()) return;
      bits_ |= static_cast<std::uint64_t>(*next_++) << bit_count_;
      bit_count_ += 8;
    }
  }

  // Makes at least `n` bits available (n <= 56); false when the input ends first.
  bool need(unsigned n) {
    if (bit_count_ < n) refill();
    return bit_count_ >= n;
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

  // A code that reaches no symbol, or that the input ends inside.
  Status bad_code() {
    if (error_ || ended_) return failure();
    return damaged("invalid Huffman code");
  }

  // --- output --------------------------------------------------------------------------

  // Hands the full window to the sink and keeps the last 64 KiB as history; false (with
  // `sink_error_`) when the sink fails.
  bool flush_full() {
    if (Status sent = sink_({window_.data() + flushed_, position_ - flushed_}); !sent.ok()) {
      sink_error_ = std::move(sent).error();
      return false;
    }
    std::memmove(window_.data(), window_.data() + position_ - kHistory, kHistory);
    position_ = flushed_ = kHistory;
    return true;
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
      if (position_ >= kFlushAt && !flush_full()) return *sink_error_;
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

  // Entries of the literal/length symbols; the length symbol 285 takes 16 extra bits in
  // Deflate64, none in Deflate; 286 and 287 are never valid.
  auto literal_entry() const {
    return [wide = variant_ == DeflateVariant::Deflate64](unsigned symbol) -> std::uint32_t {
      if (symbol < 256) return entry(kLiteral, 0, 0, symbol);
      if (symbol == 256) return entry(kEnd, 0, 0, 0);
      const unsigned index = symbol - 257;
      if (index >= kLengthBase.size()) return entry(kInvalid, 0, 0, 0);
      if (index == 28 && wide) return entry(kBase, 0, 16, 3);
      return entry(kBase, 0, kLengthExtra[index], kLengthBase[index]);
    };
  }

  // Entries of the distance symbols; 30 and 31 are valid in Deflate64 only.
  auto distance_entry() const {
    return [wide = variant_ == DeflateVariant::Deflate64](unsigned symbol) -> std::uint32_t {
      if (symbol >= (wide ? 32u : 30u)) return entry(kInvalid, 0, 0, 0);
      return entry(kBase, 0, kDistanceExtra[symbol], kDistanceBase[symbol]);
    };
  }

  Status fixed_block() {
    if (work_.fixed_variant != variant_) {
      std::array<std::uint8_t, 288> lengths{};
      std::fill(lengths.begin(), lengths.begin() + 144, 8);
      std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
      std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
      std::fill(lengths.begin() + 280, lengths.end(), 8);
      work_.fixed_literals.build(lengths.data(), 288, HuffmanTable::Use::Literals, kLiteralRootBits,
                            literal_entry());
      std::array<std::uint8_t, 32> distances{};
      distances.fill(5);
      work_.fixed_distances.build(distances.data(), 32, HuffmanTable::Use::Distances,
                             kDistanceRootBits, distance_entry());
      work_.fixed_variant = variant_;
    }
    return codes(work_.fixed_literals, work_.fixed_distances);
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
    if (!work_.code_lengths.build(code_lengths.data(), 19, HuffmanTable::Use::CodeLengths, 7,
                                  [](unsigned symbol) { return entry(kLiteral, 0, 0, symbol); })) {
      return damaged("invalid code lengths set");
    }

    std::array<std::uint8_t, 286 + 32> lengths{};
    unsigned filled = 0;
    while (filled < literal_count + distance_count) {
      refill();
      const std::uint32_t e = work_.code_lengths.lookup(bits_);
      const unsigned len = entry_length(e);
      if (len == 0 || len > bit_count_) return bad_code();
      take(len);
      const unsigned symbol = entry_value(e);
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
    if (!work_.literals.build(lengths.data(), literal_count, HuffmanTable::Use::Literals,
                         kLiteralRootBits, literal_entry())) {
      return damaged("invalid literal/lengths set");
    }
    if (!work_.distances.build(lengths.data() + literal_count, distance_count,
                          HuffmanTable::Use::Distances, kDistanceRootBits, distance_entry())) {
      return damaged("invalid distances set");
    }
    return codes(work_.literals, work_.distances);
  }

  // Decodes the codes of one block up to its end-of-block code.
  Status codes(const HuffmanTable& literals, const HuffmanTable& distances) {
    std::uint8_t* const window = window_.data();
    while (true) {
      if (position_ >= kFlushAt && !flush_full()) return *sink_error_;
      // 32 bits cover the longest literal/length code and its extra bits, and likewise the
      // longest distance code and its extra bits.
      if (bit_count_ < 32) refill();
      std::uint32_t e = literals.lookup(bits_);
      unsigned len = entry_length(e);
      if (len == 0 || len > bit_count_) return bad_code();
      bits_ >>= len;
      bit_count_ -= len;
      const std::uint32_t kind = entry_kind(e);
      if (kind == kLiteral) {
        window[position_++] = static_cast<std::uint8_t>(entry_value(e));
        ++produced_;
        continue;
      }
      if (kind == kEnd) return {};
      if (kind == kInvalid) return damaged("invalid literal/length code");
      unsigned extra = entry_extra(e);
      if (extra > bit_count_) return failure();
      const std::size_t length = entry_value(e) + take(extra);

      if (bit_count_ < 32) refill();
      e = distances.lookup(bits_);
      len = entry_length(e);
      if (len == 0 || len > bit_count_) return bad_code();
      bits_ >>= len;
      bit_count_ -= len;
      if (entry_kind(e) == kInvalid) return damaged("invalid distance code");
      extra = entry_extra(e);
      if (extra > bit_count_) return failure();
      const std::size_t distance = entry_value(e) + take(extra);
      if (distance > produced_) return damaged("invalid distance too far back");
      copy_match(window + position_, distance, length);
      position_ += length;
      produced_ += length;
    }
  }

  // Copies `length` bytes from `distance` back; the copy may write up to kCopySlack bytes past
  // the end, which later output overwrites.
  static void copy_match(std::uint8_t* to, std::size_t distance, std::size_t length) {
    const std::uint8_t* from = to - distance;
    std::uint8_t* const end = to + length;
    if (distance >= 8) {
      // Each word read lies wholly before the word written, so overlap repeats correctly.
      do {
        std::uint64_t word;
        std::memcpy(&word, from, 8);
        std::memcpy(to, &word, 8);
        from += 8;
        to += 8;
      } while (to < end);
    } else if (distance == 1) {
      std::memset(to, *from, length);
    } else {
      for (; to < end; ++to, ++from) *to = *from;
    }
  }

  DeflateVariant variant_;
  const InputChunks& input_;
  const OutputSink& sink_;
  std::optional<LauncherError> error_;       // the input's failure
  std::optional<LauncherError> sink_error_;  // the sink's failure
  bool ended_ = false;
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint64_t bits_ = 0;  // no bits above bit_count_ are set
  unsigned bit_count_ = 0;

  Deflate64Inflater::Workspace& work_;
  std::vector<std::uint8_t>& window_;
  std::size_t position_ = 0;
  std::size_t flushed_ = 0;
  std::uint64_t produced_ = 0;  // bytes produced so far; bounds the distances
};

}  // namespace

Deflate64Inflater::Deflate64Inflater() = default;
Deflate64Inflater::~Deflate64Inflater() = default;

Status Deflate64Inflater::inflate(DeflateVariant variant, const InputChunks& input,
                                  const OutputSink& sink) {
  if (!workspace_) workspace_ = std::make_unique<Workspace>();
  return Inflater(variant, input, sink, *workspace_).run();
}

Status inflate_stream(DeflateVariant variant, const InputChunks& input, const OutputSink& sink) {
  return Deflate64Inflater().inflate(variant, input, sink);
}

}  // namespace quorvin
