#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "config/client_manifest.h"
#include "config/client_manifest_patch.h"
#include "config/launcher_config.h"

namespace quorvin {

// Each remote configuration request, including its whole body, must end within this time.
inline constexpr std::chrono::milliseconds kRemoteConfigTimeout{3000};

// The first remote client manifest patch that can be read, trying remote_manifest_urls of the
// manifest in order. The body's bytes are read as JSON as they are. Failures of one address
// only move on to the next; nothing at all gives nothing.
std::optional<ClientManifestPatch> fetch_remote_manifest_patch(const ClientManifest& manifest);

// The first remote launcher configuration that can be read, trying launcher_config_urls of the
// manifest in order. The body is decoded by its charset and byte-order mark, trimmed and read;
// the decoded text of the document that was read replaces the cache file at `cache_path`
// (through a temporary file, failures ignored).
std::optional<LauncherConfig> fetch_remote_launcher_config(
    const ClientManifest& manifest, const std::filesystem::path& cache_path);

}  // namespace quorvin
