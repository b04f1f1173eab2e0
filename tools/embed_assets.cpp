// Build tool: compresses the web interface's files with brotli and writes a C++ source holding
// them as a perfect-hash table keyed by request path, plus the icon file's first 16x16 image.
//
//   embed_assets <output.cpp> <front-end folder> [--window-icon <file>] <file>...
//
// Files are given relative to the front-end folder; their keys are "/" and that relative path.
#include <brotli/encode.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/asset_table.h"

namespace {

using quorvin::AssetDisplacement;
namespace asset_hash = quorvin::asset_hash;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "embed_assets: %s\n", message.c_str());
  std::exit(1);
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 1024);
  size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             data.size(), data.data(), &size, out.data())) {
    fail("brotli compression failed");
  }
  out.resize(size);
  return out;
}

struct Layout {
  std::uint64_t key = 0;
  std::vector<AssetDisplacement> displacements;
  std::vector<std::uint32_t> slots;
};

// Searches hash keys until every bucket finds one displacement pair that places its keys on
// free slots (five keys per bucket, so the launcher's five files share one pair).
Layout perfect_hash(const std::vector<std::string>& keys) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  const std::uint32_t bucket_count = (n + 4) / 5;
  for (std::uint64_t attempt = 1; attempt < 1000000; ++attempt) {
    Layout layout;
    layout.key = asset_hash::finalize(attempt * 0x9e3779b97f4a7c15ULL);
    std::vector<asset_hash::Hashes> hashes;
    std::vector<std::vector<std::uint32_t>> buckets(bucket_count);
    for (std::uint32_t i = 0; i < n; ++i) {
      hashes.push_back(asset_hash::hash(layout.key, keys[i]));
      buckets[hashes.back().g % bucket_count].push_back(i);
    }
    std::vector<std::uint32_t> order(bucket_count);
    for (std::uint32_t b = 0; b < bucket_count; ++b) order[b] = b;
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) {
      return buckets[a].size() > buckets[b].size();
    });
    layout.displacements.assign(bucket_count, {0, 0});
    layout.slots.assign(n, n);
    bool placed_all = true;
    for (auto b : order) {
      bool placed = false;
      for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
        for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
          std::vector<std::uint32_t> taken;
          bool fits = true;
          for (auto entry : buckets[b]) {
            auto s = asset_hash::slot(hashes[entry], {d1, d2}, n);
            if (layout.slots[s] != n || std::find(taken.begin(), taken.end(), s) != taken.end()) {
              fits = false;
              break;
            }
            taken.push_back(s);
          }
          if (!fits) continue;
          for (size_t k = 0; k < taken.size(); ++k) layout.slots[taken[k]] = buckets[b][k];
          layout.displacements[b] = {d1, d2};
          placed = true;
        }
      }
      if (!placed) {
        placed_all = false;
        break;
      }
    }
    if (placed_all) return layout;
  }
  fail("no perfect-hash key found");
}

// The first image of a Windows icon file as 16x16 RGBA, when it is a 16x16 PNG image.
std::optional<std::vector<std::uint8_t>> first_icon_image(const std::vector<std::uint8_t>& ico) {
  auto u16 = [&](size_t at) { return ico[at] | (ico[at + 1] << 8); };
  auto u32 = [&](size_t at) {
    return static_cast<std::uint32_t>(u16(at)) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
  };
  if (ico.size() < 22 || u16(0) != 0 || u16(2) != 1 || u16(4) == 0) return std::nullopt;
  std::uint32_t size = u32(6 + 8), offset = u32(6 + 12);
  if (offset > ico.size() || size > ico.size() - offset) return std::nullopt;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool ok = gdk_pixbuf_loader_write(loader, ico.data() + offset, size, nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr);
  std::optional<std::vector<std::uint8_t>> rgba;
  GdkPixbuf* image = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (image && gdk_pixbuf_get_width(image) == 16 && gdk_pixbuf_get_height(image) == 16) {
    GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(image, FALSE, 0, 0, 0);
    const guint8* pixels = gdk_pixbuf_read_pixels(with_alpha);
    int stride = gdk_pixbuf_get_rowstride(with_alpha);
    rgba.emplace();
    for (int y = 0; y < 16; ++y) rgba->insert(rgba->end(), pixels + y * stride, pixels + y * stride + 64);
    g_object_unref(with_alpha);
  }
  g_object_unref(loader);
  return rgba;
}

void write_bytes(std::ostream& out, const std::vector<std::uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 20 == 0 ? "\n   " : "") << ' ' << static_cast<unsigned>(bytes[i]) << ',';
  }
  out << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) fail("usage: embed_assets <output.cpp> <front-end folder> [--window-icon <file>] <file>...");
  std::filesystem::path output = argv[1], root = argv[2];
  std::optional<std::string> icon_file;
  std::vector<std::string> files;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--window-icon" && i + 1 < argc) {
      icon_file = argv[++i];
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) fail("no files given");

  std::vector<std::string> keys;
  std::ostringstream out;
  out << "// Generated by tools/embed_assets. Do not edit.\n"
         "#include \"app/frontend_assets.h\"\n\nnamespace quorvin {\nnamespace {\n";
  for (size_t i = 0; i < files.size(); ++i) {
    keys.push_back("/" + std::filesystem::path(files[i]).generic_string());
    out << "\n// " << keys.back() << "\nconst std::uint8_t kAsset" << i << "[] = {";
    write_bytes(out, compress(read_file(root / files[i])));
    out << "};\n";
  }
  Layout layout = perfect_hash(keys);
  out << "\nconstexpr EmbeddedAsset kEntries[] = {\n";
  for (size_t i = 0; i < keys.size(); ++i) {
    out << "    {\"" << keys[i] << "\", kAsset" << i << ", sizeof kAsset" << i << "},\n";
  }
  out << "};\n\nconstexpr AssetDisplacement kDisplacements[] = {\n";
  for (auto d : layout.displacements) out << "    {" << d.d1 << "u, " << d.d2 << "u},\n";
  out << "};\n\nconstexpr std::uint32_t kSlots[] = {";
  for (auto s : layout.slots) out << s << "u, ";
  out << "};\n\n";

  std::optional<std::vector<std::uint8_t>> icon;
  if (icon_file) icon = first_icon_image(read_file(root / *icon_file));
  out << "const std::uint8_t kWindowIcon[] = {";
  if (icon) write_bytes(out, *icon); else out << "0";
  out << "};\n\n}  // namespace\n\n"
      << "const AssetTable& embedded_frontend_assets() {\n"
      << "  static const AssetTable table{" << layout.key << "ULL, kDisplacements, kEntries, kSlots};\n"
      << "  return table;\n}\n\n"
      << "std::span<const std::uint8_t> embedded_window_icon() {\n"
      << "  return {kWindowIcon, " << (icon ? "sizeof kWindowIcon" : "0u") << "};\n}\n\n"
      << "}  // namespace quorvin\n";

  std::filesystem::create_directories(output.parent_path());
  std::ofstream file(output, std::ios::binary);
  file << out.str();
  if (!file) fail("cannot write " + output.string());
  return 0;
}
