#include "install/zip_entry_decoder.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <array>
#include <memory>
#include <vector>

#include "install/deflate64_inflater.h"
#include "install/libarchive_entry_decoder.h"

namespace quorvin {

namespace {

constexpr std::size_t kOutputBlockSize = 256 * 1024;
constexpr std::uint16_t kLzmaEndMarkerFlag = 0x0002;

LauncherError damaged(const std::string& reason) { return LauncherError::io(reason); }

enum class Buffer { Input, Output };

// Buffers reused by every entry decoded on this thread: mapping and clearing fresh ones for
// each entry costs more than decoding a small entry.
std::span<std::uint8_t> reusable_buffer(Buffer which, std::size_t size) {
  thread_local std::vector<std::uint8_t> buffers[2];
  std::vector<std::uint8_t>& buffer = buffers[static_cast<int>(which)];
  if (buffer.size() < size) buffer.resize(size);
  return {buffer.data(), size};
}

// The entry's compressed bytes, read from the archive file block by block.
class EntryData {
 public:
  EntryData(const platform::InputFile& file, std::uint64_t offset, std::uint64_t size, std::size_t block)
      : file_(file), offset_(offset), remaining_(size), buffer_(reusable_buffer(Buffer::Input, block)) {}

  Result<std::span<const std::uint8_t>> next() {
    if (remaining_ == 0) return std::span<const std::uint8_t>();
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), remaining_));
    Result<std::size_t> got = file_.read_at(offset_, {buffer_.data(), want});
    if (!got.ok()) return std::move(got).error();
    if (*got == 0) return damaged("unexpected end of archive data");
    offset_ += *got;
    remaining_ -= *got;
    return std::span<const std::uint8_t>(buffer_.data(), *got);
  }

 private:
  const platform::InputFile& file_;
  std::uint64_t offset_;
  std::uint64_t remaining_;
  std::span<std::uint8_t> buffer_;
};

Status copy_stored(const InputChunks& input, const OutputSink& sink) {
  while (true) {
    Result<std::span<const std::uint8_t>> chunk = input();
    if (!chunk.ok()) return std::move(chunk).error();
    if (chunk->empty()) return {};
    if (Status sent = sink(*chunk); !sent.ok()) return sent;
  }
}

// Runs a streaming decompressor: `step` consumes from `in`, fills `out`, and reports whether
// the stream has ended. The input ending first means the data were cut off.
template <class Step>
Status run_decoder(const InputChunks& input, const OutputSink& sink, const char* cut_off,
                   Step step) {
  std::span<std::uint8_t> out = reusable_buffer(Buffer::Output, kOutputBlockSize);
  std::span<const std::uint8_t> in;
  bool input_ended = false;
  while (true) {
    if (in.empty() && !input_ended) {
      Result<std::span<const std::uint8_t>> chunk = input();
      if (!chunk.ok()) return std::move(chunk).error();
      in = *chunk;
      input_ended = in.empty();
    }
    std::size_t produced = 0;
    bool stream_ended = false;
    if (Status stepped = step(in, input_ended, out, produced, stream_ended); !stepped.ok()) {
      return stepped;
    }
    if (produced > 0) {
      if (Status sent = sink({out.data(), produced}); !sent.ok()) return sent;
    }
    if (stream_ended) return {};
    if (input_ended && produced == 0) return damaged(cut_off);
  }
}

Status inflate_deflate(const InputChunks& input, const OutputSink& sink) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return damaged("could not start deflate decoder");
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
  return run_decoder(input, sink, "unexpected end of deflate stream",
                     [&](std::span<const std::uint8_t>& in, bool, std::span<std::uint8_t> out,
                         std::size_t& produced, bool& ended) -> Status {
                       z.next_in = const_cast<Bytef*>(in.data());
                       z.avail_in = static_cast<uInt>(in.size());
                       z.next_out = out.data();
                       z.avail_out = static_cast<uInt>(out.size());
                       int rc = inflate(&z, Z_NO_FLUSH);
                       in = in.subspan(in.size() - z.avail_in);
                       produced = out.size() - z.avail_out;
                       if (rc == Z_STREAM_END) ended = true;
                       else if (rc != Z_OK && rc != Z_BUF_ERROR) return damaged("corrupt deflate stream");
                       return {};
                     });
}

Status decompress_bzip2(const InputChunks& input, const OutputSink& sink) {
  bz_stream bz{};
  if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) return damaged("could not start bzip2 decoder");
  std::unique_ptr<bz_stream, int (*)(bz_stream*)> guard(&bz, BZ2_bzDecompressEnd);
  return run_decoder(input, sink, "unexpected end of bzip2 stream",
                     [&](std::span<const std::uint8_t>& in, bool, std::span<std::uint8_t> out,
                         std::size_t& produced, bool& ended) -> Status {
                       bz.next_in = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
                       bz.avail_in = static_cast<unsigned>(in.size());
                       bz.next_out = reinterpret_cast<char*>(out.data());
                       bz.avail_out = static_cast<unsigned>(out.size());
                       int rc = BZ2_bzDecompress(&bz);
                       in = in.subspan(in.size() - bz.avail_in);
                       produced = out.size() - bz.avail_out;
                       if (rc == BZ_STREAM_END) ended = true;
                       else if (rc != BZ_OK) return damaged("corrupt bzip2 stream");
                       return {};
                     });
}

Status run_lzma(lzma_stream& stream, const InputChunks& input, const OutputSink& sink,
                const char* name) {
  const std::string cut_off = std::string("unexpected end of ") + name + " stream";
  const std::string corrupt = std::string("corrupt ") + name + " stream";
  return run_decoder(input, sink, cut_off.c_str(),
                     [&](std::span<const std::uint8_t>& in, bool input_ended,
                         std::span<std::uint8_t> out, std::size_t& produced,
                         bool& ended) -> Status {
                       stream.next_in = in.data();
                       stream.avail_in = in.size();
                       stream.next_out = out.data();
                       stream.avail_out = out.size();
                       lzma_ret rc = lzma_code(&stream, input_ended ? LZMA_FINISH : LZMA_RUN);
                       in = in.subspan(in.size() - stream.avail_in);
                       produced = out.size() - stream.avail_out;
                       if (rc == LZMA_STREAM_END) ended = true;
                       else if (rc == LZMA_BUF_ERROR && input_ended) return damaged(cut_off);
                       else if (rc != LZMA_OK) return damaged(corrupt);
                       return {};
                     });
}

// Reads exactly `out.size()` bytes from the front of the entry's data.
Status take_header(const InputChunks& input, std::span<const std::uint8_t>& rest,
                   std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    if (rest.empty()) {
      Result<std::span<const std::uint8_t>> chunk = input();
      if (!chunk.ok()) return std::move(chunk).error();
      if (chunk->empty()) return damaged("unexpected end of LZMA stream");
      rest = *chunk;
    }
    std::size_t n = std::min(out.size() - filled, rest.size());
    std::copy_n(rest.data(), n, out.data() + filled);
    rest = rest.subspan(n);
    filled += n;
  }
  return {};
}

// An LZMA entry starts with a version, the size of the properties and the properties; the raw
// stream follows. An entry flagged so ends with an end marker, which then ends the decoding
// (the plain LZMA1 decoder reads it whatever way the input is split, which is not so for the
// decoder told the size as well); an entry without one ends after its known size.
Status decompress_lzma(const InputChunks& input, const OutputSink& sink, std::uint64_t size,
                       bool end_marker) {
  std::span<const std::uint8_t> rest;
  std::array<std::uint8_t, 4> header{};
  if (Status got = take_header(input, rest, header); !got.ok()) return got;
  constexpr int kPropertiesSize = 5;
  if ((header[2] | header[3] << 8) != kPropertiesSize) {
    return damaged("unsupported LZMA properties");
  }
  std::array<std::uint8_t, 5> properties{};
  if (Status got = take_header(input, rest, properties); !got.ok()) return got;

  lzma_filter filters[2] = {{end_marker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, nullptr},
                            {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], nullptr, properties.data(), properties.size()) !=
      LZMA_OK) {
    return damaged("unsupported LZMA properties");
  }
  std::unique_ptr<lzma_options_lzma, void (*)(void*)> options(
      static_cast<lzma_options_lzma*>(filters[0].options), free);
  if (!end_marker) {
    options->ext_flags = 0;
    options->ext_size_low = static_cast<std::uint32_t>(size);
    options->ext_size_high = static_cast<std::uint32_t>(size >> 32);
  }

  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return damaged("unsupported LZMA properties");
  std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> guard(&stream, lzma_end);

  bool header_rest_used = rest.empty();
  InputChunks remaining = [&]() -> Result<std::span<const std::uint8_t>> {
    if (!header_rest_used) {
      header_rest_used = true;
      return rest;
    }
    return input();
  };
  return run_lzma(stream, remaining, sink, "LZMA");
}

Status decompress_xz(const InputChunks& input, const OutputSink& sink) {
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_stream_decoder(&stream, UINT64_MAX, 0) != LZMA_OK) {
    return damaged("could not start xz decoder");
  }
  std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> guard(&stream, lzma_end);
  return run_lzma(stream, input, sink, "xz");
}

Status decompress_zstd(const InputChunks& input, const OutputSink& sink) {
  std::unique_ptr<ZSTD_DStream, std::size_t (*)(ZSTD_DStream*)> stream(ZSTD_createDStream(),
                                                                       ZSTD_freeDStream);
  if (!stream) return damaged("could not start Zstandard decoder");
  std::size_t last = 1;  // 0 once a frame is complete
  return run_decoder(input, sink, "unexpected end of Zstandard stream",
                     [&](std::span<const std::uint8_t>& in, bool input_ended,
                         std::span<std::uint8_t> out, std::size_t& produced,
                         bool& ended) -> Status {
                       if (input_ended) {
                         // Flush what the decoder still holds; a complete frame ends the entry.
                         if (last == 0) {
                           ended = true;
                           return {};
                         }
                       }
                       ZSTD_inBuffer source{in.data(), in.size(), 0};
                       ZSTD_outBuffer target{out.data(), out.size(), 0};
                       last = ZSTD_decompressStream(stream.get(), &target, &source);
                       if (ZSTD_isError(last)) {
                         return damaged(std::string("corrupt Zstandard stream: ") +
                                        ZSTD_getErrorName(last));
                       }
                       in = in.subspan(source.pos);
                       produced = target.pos;
                       if (input_ended && last == 0 && produced < out.size()) ended = true;
                       return {};
                     });
}

}  // namespace

Status decode_zip_entry(const ZipArchive& archive, const ZipEntry& entry,
                        std::uint64_t data_offset, const OutputSink& sink,
                        std::size_t read_block_size) {
  std::uint32_t crc = 0;
  std::uint64_t length = 0;
  OutputSink checked = [&](std::span<const std::uint8_t> piece) -> Status {
    crc = static_cast<std::uint32_t>(::crc32_z(crc, piece.data(), piece.size()));
    length += piece.size();
    return sink(piece);
  };

  EntryData data(archive.file(), data_offset, entry.compressed_size, read_block_size);
  InputChunks input = [&data]() { return data.next(); };

  Status decoded;
  switch (entry.method) {
    case zip_method::kStored: decoded = copy_stored(input, checked); break;
    case zip_method::kDeflate: decoded = inflate_deflate(input, checked); break;
    case zip_method::kDeflate64:
      decoded = inflate_stream(DeflateVariant::Deflate64, input, checked);
      break;
    case zip_method::kBzip2: decoded = decompress_bzip2(input, checked); break;
    case zip_method::kLzma:
      decoded = decompress_lzma(input, checked, entry.uncompressed_size,
                                (entry.flags & kLzmaEndMarkerFlag) != 0);
      break;
    case zip_method::kZstandard: decoded = decompress_zstd(input, checked); break;
    case zip_method::kXz: decoded = decompress_xz(input, checked); break;
    case zip_method::kPpmd:
      decoded = decode_with_libarchive(archive.file(), entry, data_offset, checked);
      break;
    default: return LauncherError::zip(zip_error::kMethodNotSupported);
  }
  if (!decoded.ok()) return decoded;
  if (length != entry.uncompressed_size || crc != entry.crc32) {
    return damaged(zip_error::kInvalidChecksum);
  }
  return {};
}

}  // namespace quorvin
