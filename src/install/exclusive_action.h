#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace quorvin {

// The long actions that must not overlap: one client install or launcher update at a time.
inline constexpr const char* kClientInstallAction = "The client installation";
inline constexpr const char* kLauncherUpdateAction = "The launcher update";

// Holds the one slot for a long action while it lives; the slot is free again once the holder
// is gone, however its action ended.
class ExclusiveAction {
 public:
  // Takes the slot for `name`; while another action holds it, fails with a `User` error that
  // names the running action.
  static Result<ExclusiveAction> begin(std::string_view name);

  ExclusiveAction(ExclusiveAction&& other) noexcept;
  ExclusiveAction& operator=(ExclusiveAction&&) = delete;
  ExclusiveAction(const ExclusiveAction&) = delete;
  ExclusiveAction& operator=(const ExclusiveAction&) = delete;
  ~ExclusiveAction();

 private:
  ExclusiveAction() = default;
  bool holds_ = false;
};

}  // namespace quorvin
