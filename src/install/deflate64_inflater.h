#pragma once

#include "install/zip_streams.h"

namespace quorvin {

// Deflate (32 KiB window) or Deflate64, the variant with a 64 KiB window, length code 285
// taking 16 extra bits and the distance codes 30 and 31.
enum class DeflateVariant { Deflate, Deflate64 };

// Inflates one raw stream pulled from `input` up to its final block, handing the output to
// `sink` as it comes. A damaged or cut-off stream fails with the `Io` variant.
Status inflate_stream(DeflateVariant variant, const InputChunks& input, const OutputSink& sink);

}  // namespace quorvin
