#pragma once

#include <memory>

#include "install/zip_streams.h"

namespace quorvin {

// Deflate (32 KiB window) or Deflate64, the variant with a 64 KiB window, length code 285
// taking 16 extra bits and the distance codes 30 and 31.
enum class DeflateVariant { Deflate, Deflate64 };

// Inflates raw streams one after another, keeping its window and tables from one stream to
// the next so that many small streams cost no more than their decoding.
class Deflate64Inflater {
 public:
  Deflate64Inflater();
  ~Deflate64Inflater();
  Deflate64Inflater(const Deflate64Inflater&) = delete;
  Deflate64Inflater& operator=(const Deflate64Inflater&) = delete;

  // Inflates one raw stream pulled from `input` up to its final block, handing the output to
  // `sink` as it comes. A damaged or cut-off stream fails with the `Io` variant; so does a
  // Huffman code that over-subscribes or leaves unused part of its code space, except a
  // literal/length or distance code made of one single one-bit code, which zlib accepts too.
  Status inflate(DeflateVariant variant, const InputChunks& input, const OutputSink& sink);

  struct Workspace;

 private:
  std::unique_ptr<Workspace> workspace_;
};

// Inflates one stream as above with an inflater of its own.
Status inflate_stream(DeflateVariant variant, const InputChunks& input, const OutputSink& sink);

}  // namespace quorvin
