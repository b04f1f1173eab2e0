/*
 * Decompresses ZIP entries one at a time into a caller's sink and checks each entry's length and
 * CRC-32 at the end. decode wraps the sink in one that counts bytes and computes a CRC. It builds
 * an EntryData reader over exactly the entry's compressed bytes and then picks a decoder by the
 * entry's method. Most methods go to a State member, which drives the shared run_decoder loop with
 * a step written for its library; PPMd goes to libarchive, which reads the archive file itself.
 * State lives as long as the decoder and keeps the zlib, Zstandard, LZMA and xz streams, the
 * Deflate64 inflater and both buffers between calls.
 */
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

// Size of the shared output buffer, so a single sink call never receives more than 256 KiB.
constexpr std::size_t kOutputBlockSize = 256 * 1024;
// General-purpose flag bit 1, which on LZMA entries says the stream ends with an end marker;
// decode passes it to decompress_lzma to choose the filter.
constexpr std::uint16_t kLzmaEndMarkerFlag = 0x0002;

// Every data, truncation and checksum failure in this file uses the Io variant; only an unknown
// method in decode uses the Zip variant.
LauncherError damaged(const std::string& reason) { return LauncherError::io(reason); }

// The entry's compressed bytes, read from the archive file block by block.
class EntryData {
 public:
  // offset is absolute in the archive file and size is the compressed size, so reads never go past
  // this entry's data; buffer belongs to State and is reused for each read.
  EntryData(const platform::InputFile& file, std::uint64_t offset, std::uint64_t size,
            std::span<std::uint8_t> buffer)
      : file_(file), offset_(offset), remaining_(size), buffer_(buffer) {}

  // Returns an empty span once all compressed bytes are consumed, which callers take as end of
  // data. A returned span points into the shared buffer and is overwritten by the next call.
  Result<std::span<const std::uint8_t>> next() {
    if (remaining_ == 0) return std::span<const std::uint8_t>();
    // The cast cannot overflow because the result is at most buffer_.size().
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), remaining_));
    Result<std::size_t> got = file_.read_at(offset_, {buffer_.data(), want});
    if (!got.ok()) return std::move(got).error();
    // A zero-byte read while bytes remain means the file is shorter than the directory claims;
    // without this check the loop would ask for the same bytes forever.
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

// Passes each chunk to the sink unchanged; the first empty chunk ends the entry with success.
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
Status run_decoder(std::span<std::uint8_t> out, const InputChunks& input, const OutputSink& sink,
                   const char* cut_off, Step step) {
  // Holds input the decoder has not yet consumed. A new chunk is fetched only after the previous
  // one is fully used, because EntryData reuses its buffer.
  std::span<const std::uint8_t> in;
  bool input_ended = false;
  while (true) {
    // After the end of input, input() is no longer called, but steps continue with empty input so
    // the decoder can flush what it still holds.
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
    // With no input left and a step that produced nothing, no further progress is possible, so the
    // compressed data ended before the stream did.
    if (input_ended && produced == 0) return damaged(cut_off);
  }
}

// Reads exactly `out.size()` bytes from the front of the entry's data.
Status take_header(const InputChunks& input, std::span<const std::uint8_t>& rest,
                   std::span<std::uint8_t> out) {
  // Copies across chunk boundaries and leaves any unused bytes of the last chunk in rest. For
  // example, a 4-byte header arriving as chunks of 3 and 10 bytes leaves 9 bytes in rest for the
  // decoder.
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


// Deleter for the guard in decompress_bzip2, so the bzip2 decoder is released on every return
// path.
void end_bzip2(bz_stream* bz) { BZ2_bzDecompressEnd(bz); }

}  // namespace

// The decoders and buffers kept from one entry to the next. A decoder started again keeps its
// memory: liblzma reuses a stream's coder and dictionary on a new initialisation, zlib and
// Zstandard reset their state in place.
struct ZipEntryDecoder::State {
  // Grows to the largest read_block_size requested so far and never shrinks.
  std::vector<std::uint8_t> input_buffer;
  std::vector<std::uint8_t> output_buffer = std::vector<std::uint8_t>(kOutputBlockSize);

  // Initialised lazily on the first deflate entry; zlib_started tells the destructor and later
  // entries whether inflateEnd or inflateReset applies.
  z_stream zlib{};
  bool zlib_started = false;
  std::unique_ptr<ZSTD_DStream, std::size_t (*)(ZSTD_DStream*)> zstd{nullptr, ZSTD_freeDStream};
  Deflate64Inflater deflate64;
  // LZMA and xz have a stream each: initialising one kind of decoder over the other would free
  // and allocate it again.
  lzma_stream lzma = LZMA_STREAM_INIT;
  lzma_stream xz = LZMA_STREAM_INIT;
  // The dictionary the LZMA decoder has: liblzma keeps it across entries only while the size
  // asked for stays the same, and the sizes differ from entry to entry (an encoder writes a
  // smaller one for a smaller file). A larger dictionary decodes the same data.
  std::uint32_t lzma_dictionary = 0;

  ~State() {
    if (zlib_started) inflateEnd(&zlib);
    lzma_end(&lzma);
    lzma_end(&xz);
  }

  std::span<std::uint8_t> out() { return output_buffer; }

  Status inflate_deflate(const InputChunks& input, const OutputSink& sink) {
    if (!zlib_started) {
      // Negative window bits select raw deflate with no zlib header or trailer, which is how ZIP
      // stores deflate data; the reset on later entries keeps the window allocation.
      if (inflateInit2(&zlib, -MAX_WBITS) != Z_OK) return damaged("could not start deflate decoder");
      zlib_started = true;
    } else if (inflateReset(&zlib) != Z_OK) {
      return damaged("could not start deflate decoder");
    }
    z_stream& z = zlib;
    return run_decoder(out(), input, sink, "unexpected end of deflate stream",
                       [&](std::span<const std::uint8_t>& in, bool, std::span<std::uint8_t> out,
                           std::size_t& produced, bool& ended) -> Status {
                         z.next_in = const_cast<Bytef*>(in.data());
                         z.avail_in = static_cast<uInt>(in.size());
                         z.next_out = out.data();
                         z.avail_out = static_cast<uInt>(out.size());
                         int rc = inflate(&z, Z_NO_FLUSH);
                         in = in.subspan(in.size() - z.avail_in);
                         produced = out.size() - z.avail_out;
                         // Z_BUF_ERROR only means no progress this step, so it is not fatal here;
                         // run_decoder reports truncation if input has ended and nothing was
                         // produced.
                         if (rc == Z_STREAM_END) ended = true;
                         else if (rc != Z_OK && rc != Z_BUF_ERROR) return damaged("corrupt deflate stream");
                         return {};
                       });
  }

  // libbz2 has no reset: each entry has a decoder of its own.
  Status decompress_bzip2(const InputChunks& input, const OutputSink& sink) {
    bz_stream bz{};
    // Verbosity 0 and small 0 select the normal, faster algorithm rather than the low-memory one.
    if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) return damaged("could not start bzip2 decoder");
    std::unique_ptr<bz_stream, void (*)(bz_stream*)> guard(&bz, end_bzip2);
    return run_decoder(out(), input, sink, "unexpected end of bzip2 stream",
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
    // Both messages are built once and captured by reference, so the c_str pointer passed to
    // run_decoder stays valid for the whole loop.
    const std::string cut_off = std::string("unexpected end of ") + name + " stream";
    const std::string corrupt = std::string("corrupt ") + name + " stream";
    return run_decoder(out(), input, sink, cut_off.c_str(),
                       [&](std::span<const std::uint8_t>& in, bool input_ended,
                           std::span<std::uint8_t> out, std::size_t& produced,
                           bool& ended) -> Status {
                         stream.next_in = in.data();
                         stream.avail_in = in.size();
                         stream.next_out = out.data();
                         stream.avail_out = out.size();
                         // LZMA_FINISH tells liblzma that no more input will come, so a
                         // LZMA_BUF_ERROR then means the data were cut off rather than that more
                         // input is needed.
                         lzma_ret rc = lzma_code(&stream, input_ended ? LZMA_FINISH : LZMA_RUN);
                         in = in.subspan(in.size() - stream.avail_in);
                         produced = out.size() - stream.avail_out;
                         if (rc == LZMA_STREAM_END) ended = true;
                         else if (rc == LZMA_BUF_ERROR && input_ended) return damaged(cut_off);
                         else if (rc != LZMA_OK) return damaged(corrupt);
                         return {};
                       });
  }

  // An LZMA entry starts with a version, the size of the properties and the properties; the
  // raw stream follows. An entry flagged so ends with an end marker, which then ends the
  // decoding (the plain LZMA1 decoder reads it whatever way the input is split, which is not
  // so for the decoder told the size as well); an entry without one ends after its known size.
  Status decompress_lzma(const InputChunks& input, const OutputSink& sink, std::uint64_t size,
                         bool end_marker) {
    std::span<const std::uint8_t> rest;
    // Two version bytes followed by the properties size as a little-endian 16-bit value; bytes 05
    // 00 give 5, the only size accepted.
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
    // liblzma allocates the options here; the unique_ptr below frees them with free on every
    // return path.
    if (lzma_properties_decode(&filters[0], nullptr, properties.data(), properties.size()) !=
        LZMA_OK) {
      return damaged("unsupported LZMA properties");
    }
    std::unique_ptr<lzma_options_lzma, void (*)(void*)> options(
        static_cast<lzma_options_lzma*>(filters[0].options), free);
    if (!end_marker) {
      options->ext_flags = 0;
      // The 64-bit uncompressed size is split into halves; for example, 0x100000005 gives low 5
      // and high 1.
      options->ext_size_low = static_cast<std::uint32_t>(size);
      options->ext_size_high = static_cast<std::uint32_t>(size >> 32);
    }
    // The dictionary size only grows. If one entry asks for 64 KiB and the next asks for 8 KiB,
    // both use 64 KiB, so liblzma can keep its dictionary.
    lzma_dictionary = std::max(lzma_dictionary, options->dict_size);
    options->dict_size = lzma_dictionary;

    if (lzma_raw_decoder(&lzma, filters) != LZMA_OK) {
      return damaged("unsupported LZMA properties");
    }
    // Bytes left over from the header are handed to the decoder first. An empty rest is skipped,
    // because returning it would be read as end of data.
    bool header_rest_used = rest.empty();
    InputChunks remaining = [&]() -> Result<std::span<const std::uint8_t>> {
      if (!header_rest_used) {
        header_rest_used = true;
        return rest;
      }
      return input();
    };
    return run_lzma(lzma, remaining, sink, "LZMA");
  }

  Status decompress_xz(const InputChunks& input, const OutputSink& sink) {
    // No memory limit and no flags: the decoder stops at the end of the first xz stream, and any
    // bytes after it are ignored.
    if (lzma_stream_decoder(&xz, UINT64_MAX, 0) != LZMA_OK) {
      return damaged("could not start xz decoder");
    }
    return run_lzma(xz, input, sink, "xz");
  }

  Status decompress_zstd(const InputChunks& input, const OutputSink& sink) {
    if (!zstd) {
      zstd.reset(ZSTD_createDStream());
      if (!zstd) return damaged("could not start Zstandard decoder");
    } else if (ZSTD_isError(ZSTD_DCtx_reset(zstd.get(), ZSTD_reset_session_only))) {
      return damaged("could not start Zstandard decoder");
    }
    ZSTD_DStream* stream = zstd.get();
    // Holds the last return of ZSTD_decompressStream; it starts at 1 so that empty data is never
    // taken as a complete frame.
    std::size_t last = 1;  // 0 once a frame is complete
    return run_decoder(out(), input, sink, "unexpected end of Zstandard stream",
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
                         last = ZSTD_decompressStream(stream, &target, &source);
                         if (ZSTD_isError(last)) {
                           return damaged(std::string("corrupt Zstandard stream: ") +
                                          ZSTD_getErrorName(last));
                         }
                         in = in.subspan(source.pos);
                         produced = target.pos;
                         // The entry ends only after the input has ended, so every frame in the
                         // data is decoded. If the output buffer was filled exactly, another step
                         // runs and ends at the check above; if last stays nonzero and nothing
                         // more comes out, run_decoder reports truncation.
                         if (input_ended && last == 0 && produced < out.size()) ended = true;
                         return {};
                       });
  }
};

ZipEntryDecoder::ZipEntryDecoder() : state_(std::make_unique<State>()) {}
ZipEntryDecoder::~ZipEntryDecoder() = default;

Status ZipEntryDecoder::decode(const ZipArchive& archive, const ZipEntry& entry,
                               std::uint64_t data_offset, const OutputSink& sink,
                               std::size_t read_block_size) {
  std::uint32_t crc = 0;
  std::uint64_t length = 0;
  // Every byte reaches the caller through this wrapper, including the libarchive path, so length
  // and CRC cover all decoded output.
  OutputSink checked = [&](std::span<const std::uint8_t> piece) -> Status {
    crc = static_cast<std::uint32_t>(::crc32_z(crc, piece.data(), piece.size()));
    length += piece.size();
    return sink(piece);
  };

  if (state_->input_buffer.size() < read_block_size) state_->input_buffer.resize(read_block_size);
  EntryData data(archive.file(), data_offset, entry.compressed_size,
                 {state_->input_buffer.data(), read_block_size});
  // Captures data by reference, so input is valid only while decode runs.
  InputChunks input = [&data]() { return data.next(); };

  Status decoded;
  switch (entry.method) {
    case zip_method::kStored: decoded = copy_stored(input, checked); break;
    case zip_method::kDeflate: decoded = state_->inflate_deflate(input, checked); break;
    case zip_method::kDeflate64:
      decoded = state_->deflate64.inflate(DeflateVariant::Deflate64, input, checked);
      break;
    case zip_method::kBzip2: decoded = state_->decompress_bzip2(input, checked); break;
    case zip_method::kLzma:
      decoded = state_->decompress_lzma(input, checked, entry.uncompressed_size,
                                        (entry.flags & kLzmaEndMarkerFlag) != 0);
      break;
    case zip_method::kZstandard: decoded = state_->decompress_zstd(input, checked); break;
    case zip_method::kXz: decoded = state_->decompress_xz(input, checked); break;
    case zip_method::kPpmd:
      // libarchive reads the file from data_offset on its own, so the input reader is never used
      // for PPMd.
      decoded = decode_with_libarchive(archive.file(), entry, data_offset, checked);
      break;
    // An unknown method is rejected before anything is read, with the Zip variant rather than Io.
    default: return LauncherError::zip(zip_error::kMethodNotSupported);
  }
  if (!decoded.ok()) return decoded;
  // Checked only after decoding succeeds, and by then the sink has already received all the
  // content.
  if (length != entry.uncompressed_size || crc != entry.crc32) {
    return damaged(zip_error::kInvalidChecksum);
  }
  return {};
}

}  // namespace quorvin
