#include "install/deflate64_inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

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

}  // namespace
}  // namespace quorvin
