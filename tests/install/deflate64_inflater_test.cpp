#include "install/deflate64_inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <vector>

#include "zip_fixtures.h"

namespace quorvin {
namespace {

std::string zlib_deflate(const std::string& input, int level, int strategy) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 9, strategy);
  std::string out(deflateBound(&z, static_cast<uLong>(input.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Inflates `stream` handed over in pieces of `piece` bytes.
Result<std::string> inflate_in_pieces(DeflateVariant variant, const std::string& stream,
                                      std::size_t piece) {
  std::size_t at = 0;
  InputChunks input = [&]() -> Result<std::span<const std::uint8_t>> {
    std::size_t n = std::min(piece, stream.size() - at);
    std::span<const std::uint8_t> out(reinterpret_cast<const std::uint8_t*>(stream.data()) + at, n);
    at += n;
    return out;
  };
  std::string output;
  OutputSink sink = [&](std::span<const std::uint8_t> bytes) -> Status {
    output.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {};
  };
  Status done = inflate_stream(variant, input, sink);
  if (!done.ok()) return done.error();
  return output;
}

// The Deflate64 inflater read as plain Deflate must agree with zlib on every kind of block.
TEST(Deflate64Inflater, AgreesWithZlibOnPlainDeflate) {
  test::DataMaker data(3);
  const std::string inputs[] = {"", "a", data.text(1 << 20), data.noise(300000),
                                data.far_repeats(700000)};
  const std::pair<int, int> settings[] = {{0, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY},
                                          {9, Z_DEFAULT_STRATEGY}, {6, Z_FIXED},
                                          {6, Z_HUFFMAN_ONLY}, {6, Z_RLE}};
  for (const std::string& input : inputs) {
    for (auto [level, strategy] : settings) {
      std::string stream = zlib_deflate(input, level, strategy);
      for (std::size_t piece : {std::size_t{1}, std::size_t{4093}, stream.size() + 1}) {
        if (piece == 1 && input.size() > 100000) continue;
        Result<std::string> output = inflate_in_pieces(DeflateVariant::Deflate, stream, piece);
        ASSERT_TRUE(output.ok()) << "level " << level << " strategy " << strategy << ": "
                                 << output.error().message();
        ASSERT_TRUE(*output == input) << "level " << level << " strategy " << strategy;
      }
    }
  }
}

TEST(Deflate64Inflater, RejectsDamagedStreams) {
  const std::string good = zlib_deflate(std::string(2000, 'q') + "tail", 6, Z_DEFAULT_STRATEGY);
  const std::string stored = zlib_deflate(std::string(2000, 'q'), 0, Z_DEFAULT_STRATEGY);
  struct Case {
    std::string stream;
    DeflateVariant variant;
    const char* text;
  } cases[] = {
      {"\x07", DeflateVariant::Deflate, "invalid block type"},
      {std::string("\x01\x05\x00\x00\x00", 5), DeflateVariant::Deflate,
       "invalid stored block lengths"},
      {good.substr(0, good.size() - 3), DeflateVariant::Deflate,
       "unexpected end of deflate stream"},
      {stored.substr(0, stored.size() - 3), DeflateVariant::Deflate64,
       "unexpected end of Deflate64 stream"},
      // A fixed block whose first code is a length: nothing to copy from yet.
      {std::string("\x03\x02", 2), DeflateVariant::Deflate, "invalid distance too far back"},
      {"", DeflateVariant::Deflate64, "unexpected end of Deflate64 stream"},
  };
  for (const Case& c : cases) {
    Result<std::string> output = inflate_in_pieces(c.variant, c.stream, 7);
    ASSERT_FALSE(output.ok()) << c.text;
    EXPECT_EQ(output.error().kind(), LauncherError::Kind::Io);
    EXPECT_EQ(output.error().message(), c.text);
  }
}

// zlib's raw inflate of a whole stream: the output, or nothing when zlib refuses the stream
// or finds it cut off.
std::optional<std::string> zlib_inflate(const std::string& stream) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::string output;
  int rc = Z_OK;
  while (rc == Z_OK) {
    char buffer[16384];
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    output.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return output;
}

// Lengths of a literal/length code over the symbols given; the rest stay unused.
std::vector<std::uint8_t> literal_code(std::initializer_list<std::pair<unsigned, std::uint8_t>> set) {
  std::vector<std::uint8_t> lengths(258);
  for (auto [symbol, length] : set) lengths[symbol] = length;
  return lengths;
}

// Huffman codes that leave part of their code space unused are refused as zlib refuses them,
// except zlib's one allowance: a literal/length or distance code of one single one-bit code.
// Each block is checked against zlib too, in both variants.
TEST(Deflate64Inflater, RefusesIncompleteCodesAsZlibDoes) {
  using Code = test::DynamicBlock::Code;
  // "abcd", then a match of length 3 at distance 4 (distance symbol 3): "abcdabc".
  const std::vector<Code> abcd_match = {{false, 'a'}, {false, 'b'}, {false, 'c'}, {false, 'd'},
                                        {false, 257}, {true, 3}};
  const auto complete_literals =
      literal_code({{'a', 3}, {'b', 3}, {'c', 3}, {'d', 3}, {256, 2}, {257, 2}});
  struct Case {
    const char* label;
    std::vector<std::uint8_t> literals;
    std::vector<std::uint8_t> distances;
    std::vector<Code> codes;
    const char* error;  // nullptr: decodes to `output`
    std::string output;
    std::vector<std::uint8_t> code_lengths = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0};
  } cases[] = {
      {"CompleteCodes", complete_literals, {2, 2, 2, 2}, abcd_match, nullptr, "abcdabc"},
      {"SingleOneBitDistanceCode", complete_literals, {0, 0, 0, 1}, abcd_match, nullptr, "abcdabc"},
      {"NoDistanceCodeInALiteralBlock", complete_literals, {0},
       {{false, 'd'}, {false, 'a'}}, nullptr, "da"},
      {"EndOfBlockAlone", literal_code({{256, 1}}), {0}, {}, nullptr, ""},
      {"IncompleteLiteralCode", literal_code({{'a', 2}, {256, 2}}), {1, 1}, {{false, 'a'}},
       "invalid literal/lengths set", ""},
      {"SingleLiteralCodeBesideEndOfBlock", literal_code({{'a', 1}, {256, 2}}), {1, 1},
       {{false, 'a'}}, "invalid literal/lengths set", ""},
      {"IncompleteDistanceCode", complete_literals, {2, 2, 2, 0}, {{false, 'a'}},
       "invalid distances set", ""},
      {"SingleTwoBitDistanceCode", complete_literals, {0, 0, 0, 2}, {{false, 'a'}},
       "invalid distances set", ""},
      {"OverSubscribedDistanceCode", complete_literals, {1, 1, 1}, {{false, 'a'}},
       "invalid distances set", ""},
      {"IncompleteCodeLengthCode", complete_literals, {2, 2, 2, 2}, abcd_match,
       "invalid code lengths set", "", {0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0}},
      {"UsedCodeLengthCodeOfOneSymbol", complete_literals, {2, 2, 2, 2}, abcd_match,
       "invalid code lengths set", "", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::DynamicBlock block;
    block.literal_lengths = c.literals;
    block.distance_lengths = c.distances;
    block.code_length_lengths = c.code_lengths;
    block.codes = c.codes;
    const std::string stream = block.bytes();

    std::optional<std::string> by_zlib = zlib_inflate(stream);
    EXPECT_EQ(by_zlib.has_value(), c.error == nullptr) << "zlib disagrees with the case";
    for (DeflateVariant variant : {DeflateVariant::Deflate, DeflateVariant::Deflate64}) {
      for (std::size_t piece : {std::size_t{1}, stream.size()}) {
        Result<std::string> output = inflate_in_pieces(variant, stream, piece);
        if (c.error == nullptr) {
          ASSERT_TRUE(output.ok()) << output.error().message();
          EXPECT_EQ(*output, c.output);
          if (by_zlib) {
            EXPECT_EQ(*output, *by_zlib);
          }
        } else {
          ASSERT_FALSE(output.ok());
          EXPECT_EQ(output.error().kind(), LauncherError::Kind::Io);
          EXPECT_EQ(output.error().message(), c.error);
        }
      }
    }
  }
}

// Streams damaged at random, in their headers and in their data, are refused by the inflater
// exactly when zlib refuses them, and where both accept one they agree on every byte.
TEST(Deflate64Inflater, AgreesWithZlibOnDamagedStreams) {
  test::DataMaker data(5);
  std::vector<std::string> originals;
  const std::string text = data.text(6000) + data.far_repeats(3000) + data.noise(300);
  for (auto [level, strategy] : {std::pair{6, Z_DEFAULT_STRATEGY}, std::pair{9, Z_FILTERED},
                                 std::pair{6, Z_FIXED}, std::pair{6, Z_HUFFMAN_ONLY},
                                 std::pair{6, Z_RLE}, std::pair{0, Z_DEFAULT_STRATEGY}}) {
    originals.push_back(zlib_deflate(text, level, strategy));
  }
  int both_accepted = 0;
  int both_refused = 0;
  for (int round = 0; round < 6000; ++round) {
    std::string stream = originals[round % originals.size()];
    const int flips = 1 + static_cast<int>(data.next() % 3);
    for (int i = 0; i < flips; ++i) {
      // Half the damage lands in the first bytes, where the block header and its codes sit.
      const std::size_t span = round % 2 == 0 ? std::min<std::size_t>(stream.size(), 80) : stream.size();
      stream[data.next() % span] ^= static_cast<char>(1u << (data.next() % 8));
    }
    std::optional<std::string> by_zlib = zlib_inflate(stream);
    Result<std::string> ours = inflate_in_pieces(DeflateVariant::Deflate, stream, 997);
    ASSERT_EQ(ours.ok(), by_zlib.has_value())
        << "round " << round << ": " << (ours.ok() ? std::string("accepted") : ours.error().message());
    if (ours.ok()) {
      ASSERT_TRUE(*ours == *by_zlib) << "round " << round;
      ++both_accepted;
    } else {
      ++both_refused;
    }
  }
  // The damage must have produced both kinds of streams for the comparison to mean anything.
  EXPECT_GT(both_accepted, 100);
  EXPECT_GT(both_refused, 1000);
}

}  // namespace
}  // namespace quorvin
