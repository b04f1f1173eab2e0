#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace quorvin {

struct HttpResponseHead;

// The standard reason phrase of a status code ("Not Found" for 404), or
// "<unknown status code>" for a code without one.
std::string_view http_reason_phrase(int status);

// A status from 400 to 599 as an Http error: "HTTP status client error (404 Not Found) for url
// (http://host/path)", "HTTP status server error (…)" for 500 to 599. Any other status passes.
Status error_for_status(const HttpResponseHead& head);

}  // namespace quorvin
