/*
 * Decodes a response body to UTF-8. It takes the encoding from a byte order mark first, then from
 * the Content-Type charset, and otherwise uses UTF-8.
 */
#include "net/response_text.h"

#include "net/media_type.h"
#include "net/text_encoding.h"

namespace quorvin {

namespace {

const TextEncoding& encoding_of_content_type(std::optional<std::string_view> content_type) {
  if (content_type) {
    if (const auto charset = content_type_charset(*content_type)) {
      if (const TextEncoding* encoding = encoding_for_label(*charset)) return *encoding;
    }
  }
  // A missing header, a missing charset or an unknown label all fall back to UTF-8.
  return utf8_encoding();
}

}  // namespace

std::string decode_response_text(std::string_view body,
                                 std::optional<std::string_view> content_type) {
  // A byte order mark wins over any declared charset and is stripped before decoding.
  if (body.starts_with("\xEF\xBB\xBF")) return decode_to_utf8(utf8_encoding(), body.substr(3));
  if (body.starts_with("\xFF\xFE")) return decode_to_utf8(utf16le_encoding(), body.substr(2));
  if (body.starts_with("\xFE\xFF")) return decode_to_utf8(utf16be_encoding(), body.substr(2));
  return decode_to_utf8(encoding_of_content_type(content_type), body);
}

}  // namespace quorvin
