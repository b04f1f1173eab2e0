/*
 * Reads a ZIP archive's table of contents from its end. find_directory_end locates the end record
 * and any Zip64 end record, and DirectoryReader then streams the central headers.
 * read_central_header decodes each header with its extra fields and name encoding, and
 * ZipArchive::open collects the entries with their local header offsets made absolute. open_entry
 * later checks an entry's local header and returns where its compressed data begins. Structural
 * errors are Zip errors with an "invalid Zip archive" reason, and short reads become the Zip i/o
 * error.
 */
#include "install/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>

#include "base/utf8.h"
#include "install/code_page_437.h"

namespace quorvin {

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kDirectoryEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64DirectoryEndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kDirectoryEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64DirectoryEndSize = 56;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kUnicodePathExtraId = 0x7075;
constexpr std::uint16_t kUtf8NameFlag = 0x0800;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

LauncherError invalid_archive(const std::string& reason) {
  return LauncherError::zip("invalid Zip archive: " + reason);
}

// Reads exactly `out.size()` bytes of the archive's structure; a short read or a read error
// is the reader's i/o error.
Status read_structure(const platform::InputFile& file, std::uint64_t offset, std::span<std::uint8_t> out) {
  Result<std::size_t> got = file.read_at(offset, out);
  // A read that returns fewer bytes than requested, end of file included, fails like a read error.
  if (!got.ok() || *got != out.size()) return LauncherError::zip(zip_error::kIoError);
  return {};
}

// Reads the central directory front to back through a small buffer.
class DirectoryReader {
 public:
  DirectoryReader(const platform::InputFile& file, std::uint64_t position) : file_(file), position_(position) {}

  // Copies size bytes of the directory in file order, refilling the buffer from position_ whenever
  // it is drained; a read of zero bytes means the directory runs past the end of the file.
  Status read(std::uint8_t* out, std::size_t size) {
    while (size > 0) {
      if (begin_ == end_) {
        Result<std::size_t> got = file_.read_at(position_, buffer_);
        if (!got.ok() || *got == 0) return LauncherError::zip(zip_error::kIoError);
        position_ += *got;
        begin_ = 0;
        end_ = *got;
      }
      std::size_t n = std::min(size, end_ - begin_);
      std::copy_n(buffer_.data() + begin_, n, out);
      begin_ += n;
      out += n;
      size -= n;
    }
    return {};
  }

 private:
  const platform::InputFile& file_;
  std::uint64_t position_;
  // Each refill reads up to 64 KiB, so small headers do not each cost a file read.
  std::array<std::uint8_t, 64 * 1024> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

struct DirectoryEnd {
  std::uint64_t entry_count = 0;
  std::uint64_t directory_start = 0;  // where the first central header lies in the file
  std::uint64_t archive_offset = 0;   // bytes in front of the archive (a self-extractor's stub)
};

// Whether a field of the end record holds its largest value, which says that the real value
// is in the Zip64 end record: the disk numbers, the entry counts, the directory's size and offset.
bool needs_zip64_record(const std::uint8_t* end) {
  // Offsets 4 and 6 are the disk numbers, 8 and 10 the entry counts, and 12 and 16 the directory
  // size and offset.
  for (int at : {4, 6, 8, 10}) {
    if (le16(end + at) == 0xFFFF) return true;
  }
  return le32(end + 12) == 0xFFFFFFFF || le32(end + 16) == 0xFFFFFFFF;
}

Result<DirectoryEnd> find_directory_end(const platform::InputFile& file) {
  const std::uint64_t size = file.size();
  // The end record is 22 bytes plus a comment of at most 65535, so it lies in the last 65557
  // bytes; smaller files are read whole.
  const std::uint64_t tail_size = std::min<std::uint64_t>(size, kDirectoryEndSize + 0xFFFF);
  std::vector<std::uint8_t> tail(tail_size);
  if (Status read = read_structure(file, size - tail_size, tail); !read.ok()) return read.error();

  std::optional<std::size_t> found;
  // Scans backward from the last place a 22-byte record fits, so the record nearest the end wins.
  for (std::size_t pos = tail_size >= kDirectoryEndSize ? tail_size - kDirectoryEndSize + 1 : 0;
       pos-- > 0;) {
    if (le32(&tail[pos]) == kDirectoryEndSignature &&
        pos + kDirectoryEndSize + le16(&tail[pos + 20]) <= tail_size) {
      found = pos;
      break;
    }
  }
  if (!found) return invalid_archive("Could not find central directory end");

  const std::uint8_t* end = &tail[*found];
  const std::uint64_t end_position = size - tail_size + *found;
  std::uint64_t entry_count = le16(end + 10);
  std::uint64_t directory_size = le32(end + 12);
  std::uint64_t directory_offset = le32(end + 16);
  // The directory must end where the end record begins; a Zip64 end record moves this to that
  // record's start.
  std::uint64_t directory_end = end_position;

  // A Zip64 locator right before the end record points at the Zip64 end record.
  if (end_position >= kZip64LocatorSize) {
    std::array<std::uint8_t, kZip64LocatorSize> locator{};
    if (Status read = read_structure(file, end_position - kZip64LocatorSize, locator); !read.ok()) {
      return read.error();
    }
    if (le32(locator.data()) == kZip64LocatorSignature) {
      std::array<std::uint8_t, kZip64DirectoryEndSize> record{};
      std::uint64_t record_position = le64(locator.data() + 8);
      bool valid = record_position + kZip64DirectoryEndSize <= size &&
                   read_structure(file, record_position, record).ok() &&
                   le32(record.data()) == kZip64DirectoryEndSignature;
      if (!valid) {
        // Data in front of the archive shifts every stored offset; the record is then found
        // where it normally lies, right before the locator.
        valid = end_position >= kZip64LocatorSize + kZip64DirectoryEndSize;
        record_position = end_position - kZip64LocatorSize - kZip64DirectoryEndSize;
        valid = valid && read_structure(file, record_position, record).ok() &&
                le32(record.data()) == kZip64DirectoryEndSignature;
      }
      if (valid) {
        // The Zip64 values at 32, 40 and 48 replace all three classic fields, whether or not those
        // held their largest values.
        entry_count = le64(record.data() + 32);
        directory_size = le64(record.data() + 40);
        directory_offset = le64(record.data() + 48);
        directory_end = record_position;
      } else if (needs_zip64_record(end)) {
        return invalid_archive("Could not find Zip64 central directory end");
      }
      // Otherwise the four bytes were a locator's signature only by chance (the end of an
      // entry's comment, say): the end record alone describes the archive.
    }
  }

  // Written so nothing overflows: the size must fit before directory_end, and the offset must fit
  // before the directory's start.
  if (directory_size > directory_end || directory_offset > directory_end - directory_size) {
    return invalid_archive("Invalid central directory size or offset");
  }
  DirectoryEnd result;
  result.entry_count = entry_count;
  result.directory_start = directory_end - directory_size;
  // Example: a 4096-byte stub in front of an archive whose directory records offset 10000 puts the
  // directory at 14096, so archive_offset is 4096.
  result.archive_offset = result.directory_start - directory_offset;
  return result;
}

// Applies the extra fields of a central header: 64-bit sizes and offset, and the Unicode
// path of the name.
Status apply_extra_fields(std::span<const std::uint8_t> extra, const std::string& raw_name,
                          ZipEntry& entry, std::optional<std::string>& unicode_name,
                          bool size_is_64, bool compressed_is_64, bool offset_is_64) {
  // Each field is a 2-byte id and a 2-byte length followed by that many bytes; unknown ids are
  // skipped.
  while (extra.size() >= 4) {
    std::uint16_t id = le16(extra.data());
    std::uint16_t length = le16(extra.data() + 2);
    if (extra.size() - 4 < length) break;  // a cut-off last field is ignored
    std::span<const std::uint8_t> field = extra.subspan(4, length);
    extra = extra.subspan(4 + length);

    if (id == kZip64ExtraId) {
      auto take = [&](std::uint64_t& value) -> bool {
        if (field.size() < 8) return false;
        value = le64(field.data());
        field = field.subspan(8);
        return true;
      };
      // Zip64 values come in this fixed order and only for the fields whose classic value was
      // 0xFFFFFFFF, so a flagged compressed size alone is read from the first 8 bytes.
      if ((size_is_64 && !take(entry.uncompressed_size)) ||
          (compressed_is_64 && !take(entry.compressed_size)) ||
          (offset_is_64 && !take(entry.local_header_offset))) {
        return invalid_archive("Zip64 extra field is too short");
      }
    } else if (id == kUnicodePathExtraId && field.size() >= 5 && field[0] == 1) {
      // A version-1 Unicode path field holds a 1-byte version, the CRC-32 of the raw name, then
      // the UTF-8 name.
      std::uint32_t stored_crc = le32(field.data() + 1);
      auto name_crc = static_cast<std::uint32_t>(
          ::crc32(0L, reinterpret_cast<const Bytef*>(raw_name.data()),
                  static_cast<uInt>(raw_name.size())));
      // A mismatch means the raw name no longer matches the one the Unicode name was written for;
      // the archive is refused instead of either name being picked.
      if (stored_crc != name_crc) {
        return invalid_archive("CRC32 checksum failed on Unicode extra field");
      }
      unicode_name = utf8_lossy(std::string_view(
          reinterpret_cast<const char*>(field.data() + 5), field.size() - 5));
    }
  }
  return {};
}

Result<ZipEntry> read_central_header(DirectoryReader& reader, std::uint64_t archive_offset) {
  std::array<std::uint8_t, kCentralHeaderSize> header{};
  if (Status read = reader.read(header.data(), header.size()); !read.ok()) return read.error();
  if (le32(header.data()) != kCentralHeaderSignature) {
    return invalid_archive("Invalid Central Directory header");
  }
  ZipEntry entry;
  // The 32-bit sizes and offset may hold 0xFFFFFFFF, and the Zip64 extra then replaces them.
  entry.flags = le16(&header[8]);
  entry.method = le16(&header[10]);
  entry.crc32 = le32(&header[16]);
  entry.compressed_size = le32(&header[20]);
  entry.uncompressed_size = le32(&header[24]);
  const std::size_t name_length = le16(&header[28]);
  const std::size_t extra_length = le16(&header[30]);
  const std::size_t comment_length = le16(&header[32]);
  entry.local_header_offset = le32(&header[42]);

  // Name, extra field and comment lie back to back after the fixed 46 bytes; the comment is read
  // only to keep the reader aligned with the next header.
  std::vector<std::uint8_t> variable(name_length + extra_length + comment_length);
  if (Status read = reader.read(variable.data(), variable.size()); !read.ok()) return read.error();
  std::string raw_name(reinterpret_cast<const char*>(variable.data()), name_length);

  std::optional<std::string> unicode_name;
  Status extras = apply_extra_fields(
      std::span<const std::uint8_t>(variable).subspan(name_length, extra_length), raw_name, entry,
      unicode_name, entry.uncompressed_size == 0xFFFFFFFF, entry.compressed_size == 0xFFFFFFFF,
      entry.local_header_offset == 0xFFFFFFFF);
  if (!extras.ok()) return extras.error();

  // The UTF-8 flag (bit 11) wins, then a matching Unicode path field, else the name is read as
  // code page 437.
  if (entry.flags & kUtf8NameFlag) {
    entry.name = utf8_lossy(raw_name);
  } else if (unicode_name) {
    entry.name = std::move(*unicode_name);
  } else {
    entry.name = code_page_437_to_utf8(raw_name);
  }
  // Shifts the stored offset by the bytes in front of the archive, making it a file position.
  entry.local_header_offset += archive_offset;
  return entry;
}

}  // namespace

// open_entry refuses any method not listed here before reading the local header.
bool is_supported_zip_method(std::uint16_t method) {
  switch (method) {
    case zip_method::kStored:
    case zip_method::kDeflate:
    case zip_method::kDeflate64:
    case zip_method::kBzip2:
    case zip_method::kLzma:
    case zip_method::kZstandard:
    case zip_method::kXz:
    case zip_method::kPpmd:
      return true;
    default:
      return false;
  }
}

Result<ZipArchive> ZipArchive::open(const std::filesystem::path& path) {
  Result<platform::InputFile> file = platform::InputFile::open(path);
  if (!file.ok()) return std::move(file).error();

  Result<DirectoryEnd> end = find_directory_end(*file);
  if (!end.ok()) return std::move(end).error();

  // Example: an end record claiming 65535 entries in a 4600-byte file makes the reserve below hold
  // only 100.
  std::vector<ZipEntry> entries;
  // Every central header takes at least its fixed part, so a count the directory cannot hold
  // reserves no more than the file could.
  entries.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>(end->entry_count, file->size() / kCentralHeaderSize)));
  DirectoryReader reader(*file, end->directory_start);
  // Headers are read strictly in sequence, and the first bad one fails the whole open.
  for (std::uint64_t i = 0; i < end->entry_count; ++i) {
    Result<ZipEntry> entry = read_central_header(reader, end->archive_offset);
    if (!entry.ok()) return std::move(entry).error();
    entries.push_back(std::move(*entry));
  }
  return ZipArchive(std::move(*file), std::move(entries));
}

Result<std::uint64_t> ZipArchive::open_entry(const ZipEntry& entry) const {
  // Encryption and the method are checked first, so an unsupported entry fails without any read.
  if (entry.encrypted()) return LauncherError::zip(zip_error::kPasswordRequired);
  if (!is_supported_zip_method(entry.method)) {
    return LauncherError::zip(zip_error::kMethodNotSupported);
  }
  std::array<std::uint8_t, kLocalHeaderSize> header{};
  if (Status read = read_structure(file_, entry.local_header_offset, header); !read.ok()) {
    return read.error();
  }
  if (le32(header.data()) != kLocalHeaderSignature) {
    return invalid_archive("Invalid local file header");
  }
  // The local header's own name and extra lengths (bytes 26 and 28) are used, since they may
  // differ from the central header's; offset 100 with name 8 and extra 28 gives 100 + 30 + 8 + 28
  // = 166.
  return entry.local_header_offset + kLocalHeaderSize + le16(&header[26]) + le16(&header[28]);
}

}  // namespace quorvin
