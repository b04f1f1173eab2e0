/*
 * Checks ZIP extraction for each compression method: `make_small_client` writes a fixed source
 * tree, which 7-Zip or `ZipBuilder` packs, and `extract_client_archive` must reproduce it byte for
 * byte. Each case then decodes every entry again through one shared `ZipEntryDecoder` with read
 * blocks of awkward sizes. All direct decoding follows one order: `ZipArchive::open`, then
 * `open_entry` for the offset, then `decode` with a sink that gets the output in pieces. Two more
 * tests cover 2500 entries for three methods, and a decoder reused after a sink error.
 */
#include <gtest/gtest.h>

#include <set>

#include "install/archive_extraction.h"
#include "install/zip_archive.h"
#include "install/zip_entry_decoder.h"
#include "zip_fixtures.h"

namespace quorvin {
namespace {

using test::DataMaker;
using test::read_tree;
using test::TempDir;
using test::write_file;

// Seed 7 gives the same content on every run; the files span empty, one byte, well-compressing
// text, incompressible noise and far repeats.
void make_small_client(const std::filesystem::path& root) {
  DataMaker data(7);
  write_file(root / "Client/connect.exe", data.text(3000));
  write_file(root / "Client/game1127.dll", data.noise(150000));
  write_file(root / "Client/data/zones.txt", data.text(700000));
  write_file(root / "Client/data/far.bin", data.far_repeats(400000));
  write_file(root / "Client/data/empty.txt", "");
  write_file(root / "Client/data/one.txt", "x");
}

// Decodes every entry again with read blocks that end at awkward places: single bytes, odd
// sizes, and a first block that stops 1 to 16 bytes before the end of the entry's data, where
// end markers and checksums sit.
void decode_with_awkward_blocks(const std::filesystem::path& archive_path) {
  Result<ZipArchive> archive = ZipArchive::open(archive_path);
  ASSERT_TRUE(archive.ok()) << archive.error().message();
  ZipEntryDecoder decoder;  // one for all, as an extraction has
  for (const ZipEntry& entry : archive->entries()) {
    if (entry.is_directory()) continue;
    // The offset from `open_entry` is the one `decode` takes, so each entry must be opened before
    // decoding.
    Result<std::uint64_t> offset = archive->open_entry(entry);
    ASSERT_TRUE(offset.ok());
    // Example: a compressed size of 1000 gives the blocks 1, 13 and 984 to 999; an empty entry
    // gets only 1 and 13.
    std::set<std::size_t> blocks = {1, 13};
    for (std::size_t k = 1; k <= 16; ++k) {
      // The `> k` test keeps the unsigned subtraction from wrapping on entries of 16 bytes or
      // less.
      if (entry.compressed_size > k) blocks.insert(entry.compressed_size - k);
    }
    for (std::size_t block : blocks) {
      // Single-byte reads are kept to entries up to 200000 compressed bytes.
      if (block == 1 && entry.compressed_size > 200000) continue;
      std::uint64_t total = 0;
      Status decoded = decoder.decode(
          *archive, entry, *offset,
          [&](std::span<const std::uint8_t> piece) -> Status {
            // Only the count is checked here; content is compared by the extraction in the calling
            // test.
            total += piece.size();
            return {};
          },
          block);
      ASSERT_TRUE(decoded.ok()) << entry.name << " block " << block << ": "
                                << decoded.error().message();
      EXPECT_EQ(total, entry.uncompressed_size);
    }
  }
}

// False also when the archive does not open, so the calling assertion fails either way.
bool archive_uses_method(const std::filesystem::path& path, std::uint16_t method) {
  Result<ZipArchive> archive = ZipArchive::open(path);
  if (!archive.ok()) return false;
  for (const ZipEntry& entry : archive->entries()) {
    if (entry.method == method) return true;
  }
  return false;
}

enum class Writer { SevenZip, OwnZstandard, OwnLzmaWithoutEndMarker };

// `seven_zip_method` is the `-mm=` value and is only read when `writer` is `SevenZip`; the own
// writers leave it null. `number` is the ZIP method number expected in the archive.
struct MethodCase {
  const char* label;
  const char* seven_zip_method;
  std::uint16_t number;
  Writer writer = Writer::SevenZip;
};

class ZipMethods : public ::testing::TestWithParam<MethodCase> {};

TEST_P(ZipMethods, ExtractByteForByte) {
  const MethodCase& method = GetParam();
  TempDir dir;
  make_small_client(dir / "src");
  const auto archive = dir / "client.zip";
  if (method.writer == Writer::SevenZip) {
    // 7-Zip runs inside `src`, so the stored names begin with `Client/`.
    ASSERT_TRUE(test::run_7zz(dir / "src", {"a", "-tzip", std::string("-mm=") +
                                                              method.seven_zip_method,
                                            archive.string(), "Client"}));
  } else {
    test::ZipBuilder zip;
    // `read_tree` keys are relative to `src`, so these names also begin with `Client/`, as 7-Zip's
    // do.
    for (const auto& [name, content] : read_tree(dir / "src")) {
      if (method.writer == Writer::OwnZstandard) {
        zip.zstandard(name, content);
      } else {
        zip.lzma_without_end_marker(name, content);
      }
    }
    zip.write(archive);
  }
  // Without this check, an archive written with another method would still pass the comparison.
  ASSERT_TRUE(archive_uses_method(archive, method.number));

  Status extracted = extract_client_archive(archive, dir / "out");
  ASSERT_TRUE(extracted.ok()) << extracted.error().message();
  // The output is compared with `src/Client`, so the test expects the leading `Client/` folder not
  // to appear under `out`.
  EXPECT_EQ(read_tree(dir / "out"), read_tree(dir / "src/Client"));
  decode_with_awkward_blocks(archive);
}

INSTANTIATE_TEST_SUITE_P(
    AllMethods, ZipMethods,
    ::testing::Values(MethodCase{"Stored", "Copy", 0}, MethodCase{"Deflate", "Deflate", 8},
                      MethodCase{"Deflate64", "Deflate64", 9}, MethodCase{"Bzip2", "BZip2", 12},
                      MethodCase{"Lzma", "LZMA", 14}, MethodCase{"LzmaWithoutEndMarker", nullptr, 14, Writer::OwnLzmaWithoutEndMarker},
                      MethodCase{"Zstandard", nullptr, 93, Writer::OwnZstandard},
                      MethodCase{"Xz", "XZ", 95}, MethodCase{"Ppmd", "PPMd", 98}),
    [](const auto& info) { return std::string(info.param.label); });

// Thousands of entries of every size (about 75 MB), as 7-Zip writes them, for the methods whose
// decoding misbehaved or lagged elsewhere on large archives. Faults that depend on where a read
// block ends inside an entry are caught for certain by the awkward-block decoding above.
TEST(ZipMethodsLarge, ThousandsOfEntries) {
  TempDir dir;
  DataMaker data(11);
  const std::size_t sizes[] = {0, 1, 100, 4000, 30000, 65536, 100000};
  for (int i = 0; i < 2500; ++i) {
    // A base size plus up to 2999 bytes: for example, 65536 + 2999 gives 68535. Every third file
    // is noise, spread over 40 folders.
    std::size_t size = sizes[data.next() % 7] + data.next() % 3000;
    std::string content = i % 3 == 0 ? data.noise(size) : data.text(size);
    write_file(dir / "src/Client" / ("d" + std::to_string(i % 40)) / ("f" + std::to_string(i)),
               content);
  }
  const auto expected = read_tree(dir / "src/Client");
  for (const char* method : {"LZMA", "BZip2", "PPMd"}) {
    SCOPED_TRACE(method);
    const auto archive = dir / (std::string(method) + ".zip");
    ASSERT_TRUE(test::run_7zz(dir / "src", {"a", "-tzip", std::string("-mm=") + method,
                                            archive.string(), "Client"}));
    const auto target = dir / (std::string("out-") + method);
    Status extracted = extract_client_archive(archive, target);
    ASSERT_TRUE(extracted.ok()) << extracted.error().message();
    // `EXPECT_TRUE` with `==` keeps a failure from printing both maps of the whole tree.
    EXPECT_TRUE(read_tree(target) == expected);
  }
}

// A decoder whose entry was broken off halfway (here by its sink) decodes the next entry of
// the same method correctly: nothing of the broken stream is left in the reused decoder.
TEST(ZipEntryDecoderReuse, NextEntryAfterAnAbortedOne) {
  TempDir dir;
  DataMaker data(9);
  write_file(dir / "src/Client/a.txt", data.text(900000));
  write_file(dir / "src/Client/b.bin", data.far_repeats(700000));
  for (const char* method : {"Deflate", "Deflate64", "LZMA", "XZ", "BZip2", "PPMd"}) {
    SCOPED_TRACE(method);
    const auto path = dir / (std::string(method) + ".zip");
    ASSERT_TRUE(test::run_7zz(dir / "src", {"a", "-tzip", std::string("-mm=") + method,
                                            path.string(), "Client"}));
    Result<ZipArchive> archive = ZipArchive::open(path);
    ASSERT_TRUE(archive.ok());
    ZipEntryDecoder decoder;
    // The second pass decodes each entry after earlier entries have been both aborted and
    // finished.
    for (int pass = 0; pass < 2; ++pass) {
      for (const ZipEntry& entry : archive->entries()) {
        if (entry.is_directory()) continue;
        Result<std::uint64_t> offset = archive->open_entry(entry);
        ASSERT_TRUE(offset.ok());
        // The sink fails on its first piece; `decode` must return that error with its message
        // unchanged.
        Status aborted = decoder.decode(*archive, entry, *offset, [](auto) -> Status {
          return LauncherError::io("disk full");
        });
        ASSERT_FALSE(aborted.ok());
        EXPECT_EQ(aborted.error().message(), "disk full");
        std::uint64_t total = 0;
        // The same decoder and offset are used right after the abort, so any state left from the
        // broken stream would change the count.
        Status decoded = decoder.decode(*archive, entry, *offset, [&](auto piece) -> Status {
          total += piece.size();
          return {};
        });
        ASSERT_TRUE(decoded.ok()) << entry.name << ": " << decoded.error().message();
        EXPECT_EQ(total, entry.uncompressed_size);
      }
    }
  }
}

}  // namespace
}  // namespace quorvin
