/*
 * Keeps a per-user key in the Secret Service through libsecret, stored base64-encoded under one
 * schema with the attribute purpose=settings-password-key, so lookup and store address the same
 * item. `secret_service_running` only asks the bus daemon whether the secrets name has an owner,
 * and starts nothing.
 */
#include "platform/secret_service_key.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace quorvin::platform {

namespace {

constexpr const char* kPurposeAttribute = "purpose";
constexpr const char* kPurposeValue = "settings-password-key";
// Bounds the NameHasOwner call, in milliseconds, so a stuck bus holds the check for at most five
// seconds.
constexpr gint kCallTimeoutMs = 5000;

const SecretSchema& key_schema() {
  // Built once on first use. libsecret ends the attribute list at the first unnamed entry, which
  // value-initialising `s` provides.
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "org.quorvin.Launcher.PasswordKey";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = kPurposeAttribute;
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return schema;
}

// A session bus that exists already: the address in the environment or the user's bus socket.
// Without one, asking GIO for the session bus could autolaunch a bus daemon.
bool session_bus_configured() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  std::error_code error;
  return std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

}  // namespace

bool secret_service_running() {
  if (!session_bus_configured()) return false;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  // NameHasOwner only reports whether some program holds the name; unlike a call to the service
  // itself, it does not activate one.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (reply == nullptr) {
    g_clear_error(&error);
    return false;
  }
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

std::optional<UserKey> lookup_secret_service_key() {
  GError* error = nullptr;
  gchar* stored = secret_password_lookup_sync(&key_schema(), nullptr, &error, kPurposeAttribute,
                                              kPurposeValue, nullptr);
  if (stored == nullptr) {
    g_clear_error(&error);
    return std::nullopt;
  }
  UserKey key;
  std::size_t length = 0;
  // Decoding into the fixed-size key fails when the text holds more than kSize bytes; a shorter
  // stored value is caught by the length check below.
  int decoded = sodium_base642bin(key.data(), UserKey::kSize, stored, std::strlen(stored), nullptr,
                                  &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
  secret_password_free(stored);
  if (decoded != 0 || length != UserKey::kSize) return std::nullopt;
  return key;
}

bool store_secret_service_key(const UserKey& key) {
  // sodium_base64_encoded_len counts the terminating NUL, so the buffer has room for it and
  // c_str() ends the text there.
  std::string encoded(sodium_base64_encoded_len(UserKey::kSize, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), key.data(), UserKey::kSize,
                    sodium_base64_VARIANT_ORIGINAL);
  GError* error = nullptr;
  gboolean stored = secret_password_store_sync(
      &key_schema(), SECRET_COLLECTION_DEFAULT, "Quorvin Launcher password key", encoded.c_str(),
      nullptr, &error, kPurposeAttribute, kPurposeValue, nullptr);
  // The encoded key is wiped from memory as soon as the store call returns, whether or not it
  // succeeded.
  sodium_memzero(encoded.data(), encoded.size());
  g_clear_error(&error);
  return stored != FALSE;
}

}  // namespace quorvin::platform
