#pragma once

#include <string>

#include "base/result.h"

namespace quorvin::testing {

// "ok" for a success, else the error's display text: one value to compare in a test.
inline std::string outcome(const Status& status) {
  return status.ok() ? "ok" : status.error().message();
}

}  // namespace quorvin::testing
