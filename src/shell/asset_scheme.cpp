/*
 * Serves the page's files over the custom scheme from the embedded, Brotli-compressed asset table.
 * The request handler runs on the main thread, looks up the asset by path and hands decompression
 * to a worker task. That task checks a process-wide cache keyed by the asset's address, then posts
 * back to the main thread. There the shared bytes are wrapped in a GBytes that points into them,
 * and the request is finished with status 200 and a Content-Type header, or with a GIO error. The
 * request stays referenced across that thread hop.
 */
#include "shell/asset_scheme.h"

#include <brotli/decode.h>
#include <libsoup/soup.h>

#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "shell/task_runtime.h"

namespace quorvin::shell {

namespace {

using Bytes = std::shared_ptr<const std::string>;

// Each file is decompressed once, on a worker thread, and kept for later requests.
Result<Bytes> decompressed(const EmbeddedAsset& asset) {
  // One mutex guards the cache for all worker threads. Entries are never removed, so each
  // decompressed file stays in memory for the rest of the process.
  static std::mutex mutex;
  static std::map<const EmbeddedAsset*, Bytes> cache;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // A hit returns the stored pointer, so every request for the file shares the same string.
    if (auto found = cache.find(&asset); found != cache.end()) return found->second;
  }
  // Decompression runs outside the lock so a large file does not hold up lookups of other files;
  // two requests for the same uncached file may both decompress it.
  auto bytes = decompress_asset(asset);
  // A failure is not cached, so each later request for a damaged asset decompresses it again and
  // fails again.
  if (!bytes) return std::move(bytes).error();
  auto shared = std::make_shared<const std::string>(std::move(*bytes));
  std::lock_guard<std::mutex> lock(mutex);
  // If another thread stored this asset first, emplace keeps that entry and returns it, so every
  // caller ends up with one shared copy.
  return cache.emplace(&asset, shared).first->second;
}

void finish_with_error(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& text) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, text.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void finish_with_bytes(WebKitURISchemeRequest* request, const EmbeddedAsset& asset, Bytes body) {
  const auto size = body->size();
  // The heap-held shared_ptr keeps the cached string alive while GBytes points into its buffer;
  // the free function deletes it when the last GBytes reference goes.
  auto* owner = new Bytes(std::move(body));
  GBytes* stored = g_bytes_new_with_free_func(
      (*owner)->data(), size, [](gpointer data) { delete static_cast<Bytes*>(data); }, owner);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(stored);
  // The stream holds its own reference to the bytes, so this one can be dropped at once.
  g_bytes_unref(stored);

  // Copied into a std::string so that both setters below get a null-terminated text.
  std::string content_type(asset_content_type(asset.path));
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // The content type alone does not create the header.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop only this function's references; the request keeps what it needs once it is
  // finished.
  g_object_unref(response);
  g_object_unref(stream);
}

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
  // The table pointer is the callback data given in register_asset_scheme, so the table must
  // outlive the web context.
  const auto& table = *static_cast<const AssetTable*>(data);
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A URI outside kPageOrigin, for example one with another host, is answered as not found even
  // when its path names an asset.
  const EmbeddedAsset* asset =
      uri.starts_with(kPageOrigin) && path != nullptr ? find_asset(table, path) : nullptr;
  if (asset == nullptr) {
    return finish_with_error(request, G_IO_ERROR_NOT_FOUND,
                             std::string(path ? path : "resource") + " not found");
  }
  // Decompression runs off the main thread; the request is finished back on it.
  g_object_ref(request);
  // The raw request pointer is captured; the reference taken just above keeps it valid until the
  // main-thread step releases it.
  spawn_task([request, asset] {
    auto bytes = decompressed(*asset);
    run_on_main_thread([request, asset, bytes = std::move(bytes)] {
      if (bytes) {
        finish_with_bytes(request, *asset, *bytes);
      } else {
        finish_with_error(request, G_IO_ERROR_INVALID_DATA, bytes.error().message());
      }
      g_object_unref(request);
    });
  });
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetTable& table) {
  // No destroy function is given, so the context never frees the table. The const_cast only fits
  // the gpointer parameter.
  webkit_web_context_register_uri_scheme(context, kAssetScheme, answer_request,
                                         const_cast<AssetTable*>(&table), nullptr);
}

Result<std::string> decompress_asset(const EmbeddedAsset& asset) {
  // Default allocators are used; a null decoder is reported as an error rather than decoded.
  BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (decoder == nullptr) return LauncherError::other("brotli decoder unavailable");
  std::string out;
  size_t available_in = asset.size;
  const std::uint8_t* next_in = asset.data;
  // Starting in the needs-more-output state makes the loop run at least once.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // The whole input is supplied in one go, and output is drained in 64 KiB chunks while the
  // decoder reports that it has more to write.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t chunk[65536];
    size_t available_out = sizeof chunk;
    std::uint8_t* next_out = chunk;
    result = BrotliDecoderDecompressStream(decoder, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    // Only the produced part of the chunk is kept. For example, 1000 bytes written leave
    // available_out at 64536, and 65536 - 64536 = 1000 bytes are appended.
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
  }
  BrotliDecoderDestroyInstance(decoder);
  // Any other final state counts as damage, including a stream that is cut short and ends needing
  // more input.
  if (result != BROTLI_DECODER_RESULT_SUCCESS) {
    return LauncherError::other("embedded asset " + std::string(asset.path) + " is damaged");
  }
  return out;
}

}  // namespace quorvin::shell
