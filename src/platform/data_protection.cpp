#include "platform/data_protection.h"

#include <sodium.h>

#include <vector>

#include "platform/secret_service_key.h"
#include "platform/user_key.h"
#include "platform/user_key_file.h"

namespace quorvin::platform {

namespace {

static_assert(UserKey::kSize == crypto_secretbox_KEYBYTES);

bool crypto_ready() { return sodium_init() >= 0; }

// The nonce of a value: a keyed hash of the value under a key derived from the user key. Equal
// values seal to equal bytes (a saved file reads and saves back unchanged); different values
// never share a nonce.
void synthetic_nonce(const UserKey& key, std::string_view plain, unsigned char* nonce) {
  static constexpr std::string_view kContext = "quorvin data protection nonce";
  UserKey nonce_key;
  crypto_generichash(nonce_key.data(), UserKey::kSize,
                     reinterpret_cast<const unsigned char*>(kContext.data()), kContext.size(),
                     key.data(), UserKey::kSize);
  crypto_generichash(nonce, crypto_secretbox_NONCEBYTES,
                     reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                     nonce_key.data(), UserKey::kSize);
}

// The key that seals: the Secret Service's where one runs (stored there on first use), else the
// key file's.
Result<UserKey> sealing_key(const std::filesystem::path& key_folder) {
  if (secret_service_running()) {
    if (auto key = lookup_secret_service_key()) return *key;
    UserKey fresh = UserKey::random();
    if (store_secret_service_key(fresh)) {
      // Read it back, so a key that another process stored at the same moment wins.
      if (auto key = lookup_secret_service_key()) return *key;
    }
  }
  return obtain_user_key_file(key_folder);
}

std::vector<UserKey> opening_keys(const std::filesystem::path& key_folder) {
  std::vector<UserKey> keys;
  if (secret_service_running()) {
    if (auto key = lookup_secret_service_key()) keys.push_back(*key);
  }
  auto file_key = read_user_key_file(key_folder);
  if (file_key && *file_key) keys.push_back(**file_key);
  return keys;
}

}  // namespace

Result<std::string> protect_user_data(std::string_view plain, const std::filesystem::path& key_folder) {
  if (!crypto_ready()) return LauncherError::other("The cryptography library cannot start.");
  auto key = sealing_key(key_folder);
  if (!key) return std::move(key).error();
  std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
  synthetic_nonce(*key, plain, nonce);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                        key->data());
  return sealed;
}

std::optional<std::string> unprotect_user_data(std::string_view sealed,
                                               const std::filesystem::path& key_folder) {
  if (!crypto_ready()) return std::nullopt;
  if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
  const unsigned char* box = nonce + crypto_secretbox_NONCEBYTES;
  std::size_t box_size = sealed.size() - crypto_secretbox_NONCEBYTES;
  std::string plain(box_size - crypto_secretbox_MACBYTES, '\0');
  for (const UserKey& key : opening_keys(key_folder)) {
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box, box_size,
                                   nonce, key.data()) == 0) {
      return plain;
    }
  }
  return std::nullopt;
}

}  // namespace quorvin::platform
