/*
 * One process-wide slot, a name guarded by a mutex, lets only one long action run at a time; begin
 * fills it and the destructor of the holding object clears it.
 */
#include "install/exclusive_action.h"

#include <mutex>
#include <optional>

namespace quorvin {

namespace {

std::mutex slot_mutex;
std::optional<std::string> running_action;  // guarded by slot_mutex

}  // namespace

Result<ExclusiveAction> ExclusiveAction::begin(std::string_view name) {
  std::lock_guard<std::mutex> guard(slot_mutex);
  if (running_action) {
    return LauncherError::user(*running_action +
                               " is already running. Try again when it has finished.");
  }
  running_action = std::string(name);
  ExclusiveAction action;
  action.holds_ = true;
  return action;
}

// Moving hands the claim over, so only the last holder frees the slot.
ExclusiveAction::ExclusiveAction(ExclusiveAction&& other) noexcept
    : holds_(std::exchange(other.holds_, false)) {}

ExclusiveAction::~ExclusiveAction() {
  if (!holds_) return;
  std::lock_guard<std::mutex> guard(slot_mutex);
  running_action.reset();
}

}  // namespace quorvin
