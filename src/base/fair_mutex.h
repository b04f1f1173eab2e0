#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>

namespace quorvin {

// A mutex with one permit that grants waiters in the order in which they asked (a ticket lock).
class FairMutex {
 public:
  void lock() {
    std::unique_lock<std::mutex> guard(state_);
    const std::uint64_t ticket = next_ticket_++;
    turn_.wait(guard, [&] { return now_serving_ == ticket; });
  }

  void unlock() {
    {
      std::lock_guard<std::mutex> guard(state_);
      ++now_serving_;
    }
    turn_.notify_all();
  }

  // How many callers are waiting for the permit now (the holder not counted).
  std::size_t waiting() {
    std::lock_guard<std::mutex> guard(state_);
    std::uint64_t pending = next_ticket_ - now_serving_;
    return pending == 0 ? 0 : static_cast<std::size_t>(pending - 1);
  }

 private:
  std::mutex state_;
  std::condition_variable turn_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t now_serving_ = 0;
};

// A value reached only while holding its FairMutex.
template <class T>
class FairLocked {
 public:
  // Access to the value for as long as it lives; leaving its scope in any way releases the lock.
  class Guard {
   public:
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    friend class FairLocked;
    Guard(FairMutex& mutex, T& value) : lock_(mutex), value_(&value) {}
    std::unique_lock<FairMutex> lock_;
    T* value_;
  };

  explicit FairLocked(T value) : value_(std::move(value)) {}
  FairLocked(const FairLocked&) = delete;
  FairLocked& operator=(const FairLocked&) = delete;

  // Waits for the permit (first come, first served) and holds it until the guard is gone.
  Guard lock() { return Guard(mutex_, value_); }

  std::size_t waiting() { return mutex_.waiting(); }

 private:
  FairMutex mutex_;
  T value_;
};

}  // namespace quorvin
