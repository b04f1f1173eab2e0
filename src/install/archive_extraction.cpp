#include "install/archive_extraction.h"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/text.h"
#include "install/enclosed_name.h"
#include "install/zip_archive.h"
#include "install/zip_entry_decoder.h"
#include "platform/path_text.h"
#include "platform/streamed_file.h"

namespace quorvin {

namespace {

// The first component shared by every entry name, or nothing when two entries differ there.
// Stops at the second distinct component; every entry read is opened, so an entry that cannot
// be read fails the extraction before anything is written.
Result<std::optional<std::string>> common_top_component(const ZipArchive& archive) {
  std::optional<std::string> top;
  for (const ZipEntry& entry : archive.entries()) {
    Result<std::uint64_t> opened = archive.open_entry(entry);
    if (!opened.ok()) return std::move(opened).error();
    std::optional<std::vector<std::string>> components = enclosed_name_components(entry.name);
    if (!components || components->empty()) continue;
    const std::string& first = components->front();
    if (!top) {
      top = first;
    } else if (*top != first) {
      return std::optional<std::string>();
    }
  }
  return top;
}

// The path below the target for an entry, or nothing when the entry is not written.
std::optional<std::filesystem::path> relative_output_path(const ZipEntry& entry,
                                                          const std::optional<std::string>& top) {
  std::optional<std::vector<std::string>> components = enclosed_name_components(entry.name);
  if (!components) return std::nullopt;
  if (top && !components->empty() && equals_ignore_ascii_case(components->front(), *top)) {
    components->erase(components->begin());
  }
  // Leaving out the top folder can leave a ".." in front ("Client/../x"): such a name is
  // refused like any other that climbs above the target.
  std::optional<std::vector<std::string>> resolved = resolve_relative_components(*components);
  if (!resolved || resolved->empty()) return std::nullopt;
  std::filesystem::path relative;
  for (const std::string& part : *resolved) relative /= path_from_utf8(part);
  return relative;
}

Status write_entry(const ZipArchive& archive, const ZipEntry& entry, std::uint64_t data_offset,
                   const std::filesystem::path& output) {
  // A file at the top of an empty target path has no parent to create: it goes into the
  // current folder.
  if (const std::filesystem::path parent = output.parent_path(); !parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return LauncherError::io(error);
  }
  // Windows runs any .exe file; here a program needs its execute permission, so the client's
  // Windows programs (connect.exe among them) are extracted runnable.
  const std::string name = output.filename().string();
  const bool program = name.size() > 4 && equals_ignore_ascii_case(name.substr(name.size() - 4), ".exe");
  Result<platform::OutputFile> file = platform::OutputFile::create(output, program);
  if (!file.ok()) return std::move(file).error();
  Status decoded = decode_zip_entry(archive, entry, data_offset,
                                    [&](std::span<const std::uint8_t> piece) {
                                      return file->write_all(piece);
                                    });
  if (!decoded.ok()) return decoded;
  return file->close();
}

}  // namespace

Status extract_client_archive(const std::filesystem::path& archive_path,
                              const std::filesystem::path& target) {
  Result<ZipArchive> archive = ZipArchive::open(archive_path);
  if (!archive.ok()) return std::move(archive).error();

  Result<std::optional<std::string>> top = common_top_component(*archive);
  if (!top.ok()) return std::move(top).error();

  for (const ZipEntry& entry : archive->entries()) {
    Result<std::uint64_t> data_offset = archive->open_entry(entry);
    if (!data_offset.ok()) return std::move(data_offset).error();
    if (entry.is_directory()) continue;
    std::optional<std::filesystem::path> relative = relative_output_path(entry, *top);
    if (!relative) continue;
    if (Status written = write_entry(*archive, entry, *data_offset, target / *relative);
        !written.ok()) {
      return written;
    }
  }
  return {};
}

}  // namespace quorvin
