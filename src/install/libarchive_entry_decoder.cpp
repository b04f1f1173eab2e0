/*
 * Decodes one ZIP entry by showing libarchive a single-entry Zip64 archive built in memory around
 * the entry's compressed bytes. Those bytes are read from the real file on demand through custom
 * read, seek and skip callbacks. The output reaches the sink in blocks of up to 256 KiB, and a
 * file read error kept in the view is reported in place of libarchive's text.
 */
#include "install/libarchive_entry_decoder.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace quorvin {

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

// Appends little-endian integers and the bytes of a NUL-terminated string to a vector; the calls
// chain.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  ByteWriter& u16(std::uint16_t v) { return bytes(v, 2); }
  ByteWriter& u32(std::uint32_t v) { return bytes(v, 4); }
  ByteWriter& u64(std::uint64_t v) { return bytes(v, 8); }
  ByteWriter& text(const char* s) {
    while (*s) out_.push_back(static_cast<std::uint8_t>(*s++));
    return *this;
  }

 private:
  ByteWriter& bytes(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  std::vector<std::uint8_t>& out_;
};

// The one-entry archive: `prefix`, then the entry's data, then `suffix`. Sizes and offsets
// are always given in the Zip64 form so that entries of any size fit.
struct OneEntryView {
  const platform::InputFile* file = nullptr;
  std::uint64_t data_offset = 0;
  std::uint64_t data_size = 0;
  std::vector<std::uint8_t> prefix;
  std::vector<std::uint8_t> suffix;
  // The virtual read position across prefix, data and suffix; a seek may set it anywhere, even
  // past the end.
  std::uint64_t position = 0;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kBlockSize);
  // An error from reading the file, kept so that decode_with_libarchive reports it rather than
  // libarchive's message.
  std::optional<LauncherError> error;

  std::uint64_t total() const { return prefix.size() + data_size + suffix.size(); }
};

OneEntryView make_view(const platform::InputFile& file, const ZipEntry& entry, std::uint64_t data_offset) {
  OneEntryView view;
  view.file = &file;
  view.data_offset = data_offset;
  view.data_size = entry.compressed_size;
  // Only bits 1 and 2 are copied, so the real entry's other flag bits, encryption among them,
  // never reach libarchive.
  const std::uint16_t flags = entry.flags & 0x0006;  // only the method's option bits
  const char* name = "e";

  ByteWriter local(view.prefix);
  // Both 32-bit sizes are 0xFFFFFFFF, so the real sizes come from the 20-byte Zip64 extra that
  // follows the one-byte name; the prefix is 30 + 1 + 20 = 51 bytes.
  local.u32(0x04034b50).u16(45).u16(flags).u16(entry.method).u16(0).u16(0x21);
  local.u32(entry.crc32).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u16(1).u16(20).text(name);
  local.u16(0x0001).u16(16).u64(entry.uncompressed_size).u64(entry.compressed_size);

  // The central directory starts right after the data; with 1000 compressed bytes it lies at 51 +
  // 1000 = 1051.
  const std::uint64_t directory_offset = view.prefix.size() + entry.compressed_size;
  ByteWriter central(view.suffix);
  central.u32(0x02014b50).u16(45).u16(45).u16(flags).u16(entry.method).u16(0).u16(0x21);
  central.u32(entry.crc32).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u16(1).u16(20).u16(0);
  central.u16(0).u16(0).u32(0).u32(0).text(name);
  central.u16(0x0001).u16(16).u64(entry.uncompressed_size).u64(entry.compressed_size);
  // Measured before the end records are appended, so it covers only the single 67-byte central
  // header; in the example the Zip64 end record then sits at 1118.
  const std::uint64_t directory_size = view.suffix.size();
  const std::uint64_t zip64_end_offset = directory_offset + directory_size;
  central.u32(0x06064b50).u64(44).u16(45).u16(45).u32(0).u32(0).u64(1).u64(1);
  central.u64(directory_size).u64(directory_offset);
  central.u32(0x07064b50).u32(0).u64(zip64_end_offset).u32(1);
  // The classic end record holds 0xFFFFFFFF for the directory size and offset, so the reader
  // follows the locator to the Zip64 record.
  central.u32(0x06054b50).u16(0).u16(0).u16(1).u16(1).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u16(0);
  return view;
}

la_ssize_t read_view(struct archive*, void* client, const void** block) {
  auto& view = *static_cast<OneEntryView*>(client);
  const std::uint64_t prefix_end = view.prefix.size();
  const std::uint64_t data_end = prefix_end + view.data_size;
  // The prefix is handed out as one block, starting wherever the position lies inside it.
  if (view.position < prefix_end) {
    *block = view.prefix.data() + view.position;
    auto n = static_cast<la_ssize_t>(prefix_end - view.position);
    view.position = prefix_end;
    return n;
  }
  if (view.position < data_end) {
    // File data is read at most 256 KiB at a time into the view's buffer, at the file offset that
    // matches the position within the data.
    std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(kBlockSize, data_end - view.position));
    Result<std::size_t> got = view.file->read_at(
        view.data_offset + (view.position - prefix_end), {view.buffer.data(), want});
    if (!got.ok()) {
      view.error = std::move(got).error();
      return -1;
    }
    // A zero-byte read before the data's end means the file is shorter than the entry says. It is
    // failed here, because returning 0 would be taken by libarchive as the end of input.
    if (*got == 0) {
      view.error = LauncherError::io("unexpected end of archive data");
      return -1;
    }
    *block = view.buffer.data();
    view.position += *got;
    return static_cast<la_ssize_t>(*got);
  }
  if (view.position < view.total()) {
    std::uint64_t at = view.position - data_end;
    *block = view.suffix.data() + at;
    view.position = view.total();
    return static_cast<la_ssize_t>(view.suffix.size() - at);
  }
  return 0;
}

la_int64_t seek_view(struct archive*, void* client, la_int64_t offset, int whence) {
  auto& view = *static_cast<OneEntryView*>(client);
  la_int64_t base = whence == SEEK_SET   ? 0
                    : whence == SEEK_CUR ? static_cast<la_int64_t>(view.position)
                                         : static_cast<la_int64_t>(view.total());
  la_int64_t target = base + offset;
  // A negative target fails; a target beyond the total is allowed and then reads as end of input.
  if (target < 0) return ARCHIVE_FATAL;
  view.position = static_cast<std::uint64_t>(target);
  return target;
}

la_int64_t skip_view(struct archive* a, void* client, la_int64_t request) {
  auto& view = *static_cast<OneEntryView*>(client);
  la_int64_t before = static_cast<la_int64_t>(view.position);
  return seek_view(a, client, request, SEEK_CUR) - before;
}

}  // namespace

Status decode_with_libarchive(const platform::InputFile& file, const ZipEntry& entry,
                              std::uint64_t data_offset, const OutputSink& sink) {
  OneEntryView view = make_view(file, entry, data_offset);
  // Declared after view, so it is destroyed first and never outlives the view its callbacks point
  // at.
  std::unique_ptr<struct archive, decltype(&archive_read_free)> reader(archive_read_new(),
                                                                        &archive_read_free);
  struct archive* a = reader.get();
  auto failure = [&]() -> LauncherError {
    if (view.error) return *view.error;
    const char* text = archive_error_string(a);
    return LauncherError::io(text ? text : "archive reader failed");
  };

  // The seekable ZIP reader works from the central directory, which is why the seek callback and
  // the written directory are needed.
  archive_read_support_format_zip_seekable(a);
  archive_read_set_read_callback(a, read_view);
  archive_read_set_seek_callback(a, seek_view);
  archive_read_set_skip_callback(a, skip_view);
  archive_read_set_callback_data(a, &view);
  if (archive_read_open1(a) != ARCHIVE_OK) return failure();
  struct archive_entry* header = nullptr;
  if (archive_read_next_header(a, &header) != ARCHIVE_OK) return failure();

  std::vector<std::uint8_t> out(kBlockSize);
  while (true) {
    la_ssize_t n = archive_read_data(a, out.data(), out.size());
    if (n < 0) return failure();
    // A return of 0 from archive_read_data marks the entry's end; a sink failure stops decoding
    // and is returned as it is.
    if (n == 0) return {};
    if (Status sent = sink({out.data(), static_cast<std::size_t>(n)}); !sent.ok()) return sent;
  }
}

}  // namespace quorvin
