/*
 * Copies the key bytes plainly, wipes them with libsodium when an instance is destroyed, fills
 * fresh keys from libsodium's random source and compares keys in constant time.
 */
#include "platform/user_key.h"

#include <sodium.h>

namespace quorvin::platform {

UserKey::UserKey(const UserKey& other) : bytes_(other.bytes_) {}

UserKey& UserKey::operator=(const UserKey& other) {
  bytes_ = other.bytes_;
  return *this;
}

UserKey::~UserKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

UserKey UserKey::random() {
  UserKey key;
  randombytes_buf(key.bytes_.data(), key.bytes_.size());
  return key;
}

bool UserKey::operator==(const UserKey& other) const {
  return sodium_memcmp(bytes_.data(), other.bytes_.data(), kSize) == 0;
}

}  // namespace quorvin::platform
