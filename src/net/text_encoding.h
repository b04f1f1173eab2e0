#pragma once

#include <string>
#include <string_view>

namespace quorvin {

// A character encoding of the web's encoding table, identified by its canonical name.
struct TextEncoding {
  enum class Kind { Utf8, Utf16Le, Utf16Be, UserDefined, Replacement, Iconv };

  const char* name;        // canonical lower-case name, e.g. "windows-1252"
  Kind kind;
  const char* iconv_name;  // glibc converter name for the legacy encodings, else nullptr
  // Bytes 0x80 to 0x9F that the converter does not know decode to U+0080 to U+009F,
  // as Windows code pages do.
  bool c1_fallback;
};

// The encoding that a label names (ASCII white space around it is ignored, letter case of A-Z
// too), or nullptr when the label is not one of the web's encoding labels.
const TextEncoding* encoding_for_label(std::string_view label);

const TextEncoding& utf8_encoding();
const TextEncoding& utf16le_encoding();
const TextEncoding& utf16be_encoding();

// Decodes `bytes` as `encoding` into UTF-8. Malformed sequences become U+FFFD. No byte-order
// mark is looked at or removed here.
std::string decode_to_utf8(const TextEncoding& encoding, std::string_view bytes);

}  // namespace quorvin
