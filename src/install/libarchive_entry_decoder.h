#pragma once

#include <cstdint>

#include "install/zip_archive.h"
#include "install/zip_streams.h"

namespace quorvin {

// Decompresses one entry with libarchive's ZIP reader. The entry is shown to libarchive as an
// archive of its own (a written local header, the entry's data read from `file` at
// `data_offset`, a written central directory), so the order and the names of the real archive
// never pass through libarchive. Failures are the `Io` variant with libarchive's text.
Status decode_with_libarchive(const platform::InputFile& file, const ZipEntry& entry,
                              std::uint64_t data_offset, const OutputSink& sink);

}  // namespace quorvin
