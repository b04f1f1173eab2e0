#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace quorvin::platform {

// A file opened for reading at chosen offsets. Errors carry the operating system's text.
class InputFile {
 public:
  static Result<InputFile> open(const std::filesystem::path& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  std::uint64_t size() const { return size_; }
  // Reads up to `buffer.size()` bytes at `offset`; fewer only at the end of the file.
  Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const;

 private:
  InputFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// A file created (or truncated) for writing from start to end.
class OutputFile {
 public:
  // A `program` file may be run: wherever its owner, group or others may read it, they may
  // execute it too (also when an existing file is truncated).
  static Result<OutputFile> create(const std::filesystem::path& path, bool program = false);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Writes every byte, writing the rest again after a partial write; a write that accepts
  // no bytes fails.
  Status write_all(std::span<const std::uint8_t> bytes);
  // Closes the file and reports an error the system gives only on close.
  Status close();

 private:
  explicit OutputFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace quorvin::platform
