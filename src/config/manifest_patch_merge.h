#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/client_manifest.h"
#include "config/client_manifest_patch.h"

namespace quorvin {

// When `value` is present and not blank, `target` becomes its trimmed form; else unchanged.
void assign_trimmed_if_present(std::string& target, const std::optional<std::string>& value);

// Every entry trimmed, blank entries dropped; order, repeats and letter case kept.
std::vector<std::string> clean_string_list(const std::vector<std::string>& entries);

// Lays a patch over the manifest field by field: a present text replaces the field by its
// trimmed form unless blank; a present list replaces the list by its cleaned form, also when
// that is empty; a present flag replaces the flag.
void apply_manifest_patch(ClientManifest& manifest, const ClientManifestPatch& patch);

}  // namespace quorvin
