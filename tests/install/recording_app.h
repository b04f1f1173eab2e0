#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/app_handle.h"

namespace quorvin::test {

// An application handle that keeps every event it is asked to send.
class RecordingApp : public AppHandle {
 public:
  struct Event {
    std::string name;
    std::string payload;
  };

  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), std::move(payload_json)});
  }
  void exit(int code) override { exit_code_ = code; }
  Result<std::optional<std::string>> pick_folder(std::string_view) override {
    return std::optional<std::string>();
  }

  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The payloads of the install-progress events, in order.
  std::vector<std::string> progress() const {
    std::vector<std::string> payloads;
    for (const Event& event : events()) {
      if (event.name == "install-progress") payloads.push_back(event.payload);
    }
    return payloads;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
  int exit_code_ = -1;
};

// The JSON payload of one install-progress event.
inline std::string progress_json(const std::string& message, int percent) {
  return "{\"message\":\"" + message + "\",\"percent\":" + std::to_string(percent) + "}";
}

}  // namespace quorvin::test
