#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/streamed_file.h"

namespace quorvin {

// Compression methods by their numbers in the ZIP format.
namespace zip_method {
inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflate = 8;
inline constexpr std::uint16_t kDeflate64 = 9;
inline constexpr std::uint16_t kBzip2 = 12;
inline constexpr std::uint16_t kLzma = 14;
inline constexpr std::uint16_t kZstandard = 93;
inline constexpr std::uint16_t kXz = 95;
inline constexpr std::uint16_t kPpmd = 98;
inline constexpr std::uint16_t kAes = 99;
}  // namespace zip_method

// One record of the central directory.
struct ZipEntry {
  std::string name;  // decoded to UTF-8
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;  // from the start of the file

  bool encrypted() const { return (flags & 0x0001) != 0 || method == zip_method::kAes; }
  // A name ending with "/" or "\" stands for a folder.
  bool is_directory() const {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
  }
};

// The error texts of the archive reader.
namespace zip_error {
inline constexpr const char* kPasswordRequired =
    "unsupported Zip archive: Password required to decrypt file";
inline constexpr const char* kMethodNotSupported =
    "unsupported Zip archive: Compression method not supported";
inline constexpr const char* kIoError = "i/o error";
inline constexpr const char* kInvalidChecksum = "Invalid checksum";
}  // namespace zip_error

// A ZIP archive opened for reading: its central directory, read whole at open, and the file
// for reading entry contents.
class ZipArchive {
 public:
  // `Io` when the file cannot be opened; `Zip` when it is not a readable ZIP archive.
  static Result<ZipArchive> open(const std::filesystem::path& path);

  const std::vector<ZipEntry>& entries() const { return entries_; }
  const platform::InputFile& file() const { return file_; }

  // Prepares an entry for reading and returns the offset of its data: an encrypted entry, an
  // unknown method, a damaged local header or a read error fail with the `Zip` variant.
  Result<std::uint64_t> open_entry(const ZipEntry& entry) const;

 private:
  ZipArchive(platform::InputFile file, std::vector<ZipEntry> entries)
      : file_(std::move(file)), entries_(std::move(entries)) {}

  platform::InputFile file_;
  std::vector<ZipEntry> entries_;
};

// Whether the archive reader can decompress entries of this method.
bool is_supported_zip_method(std::uint16_t method);

}  // namespace quorvin
