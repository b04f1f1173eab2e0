#pragma once

#include <array>
#include <cstddef>

namespace quorvin::platform {

// The random per-user key behind the data protection. Wiped from memory when it goes away.
class UserKey {
 public:
  static constexpr std::size_t kSize = 32;

  UserKey() = default;
  UserKey(const UserKey&);
  UserKey& operator=(const UserKey&);
  ~UserKey();

  // A fresh key from the system's random source.
  static UserKey random();

  unsigned char* data() { return bytes_.data(); }
  const unsigned char* data() const { return bytes_.data(); }
  bool operator==(const UserKey& other) const;

 private:
  std::array<unsigned char, kSize> bytes_{};
};

}  // namespace quorvin::platform
