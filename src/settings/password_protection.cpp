/*
 * Converts a remembered password to the prefixed base64 text of its protected bytes and back. It
 * uses the platform data protection with the key found in the data folder, and libsodium's base64
 * in its original variant.
 */
#include "settings/password_protection.h"

#include <sodium.h>

#include "base/utf8.h"
#include "platform/data_protection.h"

namespace quorvin {

namespace {

constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

}  // namespace

Result<std::string> protect_password(std::string_view password,
                                     const std::filesystem::path& key_folder) {
  // An empty password is stored as empty text without the prefix, so restore_password hands it
  // back unchanged.
  if (password.empty()) return std::string();
  auto sealed = platform::protect_user_data(password, key_folder);
  if (!sealed) return std::move(sealed).error();
  // sodium_base64_encoded_len counts the terminating zero that sodium_bin2base64 writes.
  std::string encoded(sodium_base64_encoded_len(sealed->size(), kBase64), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(),
                    reinterpret_cast<const unsigned char*>(sealed->data()), sealed->size(), kBase64);
  encoded.resize(encoded.size() - 1);  // the terminating zero
  return std::string(kProtectedPasswordPrefix) + encoded;
}

std::string restore_password(std::string_view stored, const std::filesystem::path& key_folder) {
  if (!stored.starts_with(kProtectedPasswordPrefix)) return std::string(stored);
  std::string_view encoded = stored.substr(kProtectedPasswordPrefix.size());
  // If the library cannot start, the result is the empty password rather than an error.
  if (sodium_init() < 0) return {};
  // Decoded bytes never outnumber base64 characters, so a buffer the size of the text is enough;
  // length then gives the real size.
  std::string sealed(encoded.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(sealed.data()), sealed.size(),
                        encoded.data(), encoded.size(), nullptr, &length, nullptr, kBase64) != 0) {
    return {};
  }
  sealed.resize(length);
  auto plain = platform::unprotect_user_data(sealed, key_folder);
  if (!plain || !is_valid_utf8(*plain)) return {};
  return std::move(*plain);
}

}  // namespace quorvin
