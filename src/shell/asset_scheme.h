#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "app/asset_table.h"
#include "base/result.h"

namespace quorvin::shell {

// The scheme and host the page is served from: "app://localhost/index.html".
inline constexpr const char* kAssetScheme = "app";
inline constexpr const char* kPageOrigin = "app://localhost/";

// Answers every request of the scheme from the embedded table, by the URL's path with the query
// and fragment ignored: the decompressed bytes, with the file's content type both as the
// response's type and as its "Content-Type" header. Unknown paths get a not-found error.
void register_asset_scheme(WebKitWebContext* context, const AssetTable& table);

// The original bytes of a stored asset.
Result<std::string> decompress_asset(const EmbeddedAsset& asset);

}  // namespace quorvin::shell
