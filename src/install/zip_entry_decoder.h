#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "install/zip_archive.h"
#include "install/zip_streams.h"

namespace quorvin {

// Reads the archive file in blocks of this size while decompressing.
inline constexpr std::size_t kZipReadBlockSize = 256 * 1024;

// Decompresses entries one after another, keeping its decoders and buffers from one entry to
// the next: an extraction makes one and decodes every entry with it. One thread at a time.
class ZipEntryDecoder {
 public:
  ZipEntryDecoder();
  ~ZipEntryDecoder();
  ZipEntryDecoder(const ZipEntryDecoder&) = delete;
  ZipEntryDecoder& operator=(const ZipEntryDecoder&) = delete;

  // Decompresses the entry whose data start at `data_offset` (from `ZipArchive::open_entry`),
  // handing its content to `sink` in pieces, and checks the length and CRC-32 the central
  // directory gives. Damaged data, a checksum mismatch, a read error or a failure of `sink`
  // end it with the `Io` variant (or the sink's own error). `read_block_size` sets how much of
  // the archive is read at a time. A failed entry leaves the decoder fit for the next one.
  Status decode(const ZipArchive& archive, const ZipEntry& entry, std::uint64_t data_offset,
                const OutputSink& sink, std::size_t read_block_size = kZipReadBlockSize);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvin
