#pragma once

// Test helpers that make ZIP archives: 7-Zip (`7zz`) for real-world archives of every method,
// and a small writer for what 7-Zip cannot or will not write (Zstandard entries, hostile or
// oddly encoded names, damaged records).

#include <gtest/gtest.h>
#include <unistd.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace quorvin::test {

namespace fs = std::filesystem;

// A fresh folder below the temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quorvin-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& sub) const { return path_ / sub; }

 private:
  fs::path path_;
};

inline void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file below `root`, by relative path, with its content.
inline std::map<std::string, std::string> read_tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) {
      files[fs::relative(item.path(), root).generic_string()] = read_file(item.path());
    }
  }
  return files;
}

// Deterministic test data: word-like text that compresses well, or noise that does not.
class DataMaker {
 public:
  explicit DataMaker(std::uint64_t seed) : state_(seed * 2654435761u + 1) {}
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  std::string noise(std::size_t size) {
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(next());
    return out;
  }
  std::string text(std::size_t size) {
    static const char* words[] = {"realm ", "albion ", "midgard ", "hibernia ", "keep ",
                                  "relic ", "guard\n", "dragon ", "camelot ", "spell "};
    std::string out;
    while (out.size() < size) out += words[next() % 10];
    out.resize(size);
    return out;
  }
  // Long repeats far apart: matches longer than 258 bytes and distances beyond 32 KiB.
  std::string far_repeats(std::size_t size) {
    std::string block = noise(40000);
    std::string out;
    while (out.size() < size) out += block + text(next() % 3000);
    out.resize(size);
    return out;
  }

 private:
  std::uint64_t state_;
};

// Runs 7-Zip in `folder` with the given arguments; true on success.
inline bool run_7zz(const fs::path& folder, const std::vector<std::string>& args) {
  std::string command = "cd '" + folder.string() + "' && 7zz";
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " -bd -bso0 -bsp0 >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// A small ZIP writer with full control over every record.
class ZipBuilder {
 public:
  struct Entry {
    std::string raw_name;        // stored bytes of the name
    std::string data;            // stored bytes of the content (already compressed)
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;      // uncompressed size
    std::string extra;           // extra field of the central record
    std::string comment;         // comment of the central record
  };

  static std::uint32_t crc_of(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  }

  Entry& stored(const std::string& name, const std::string& content) {
    return add(name, content, 0, content);
  }
  Entry& deflated(const std::string& name, const std::string& content) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(content.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    z.avail_in = static_cast<uInt>(content.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return add(name, content, 8, out);
  }
  Entry& zstandard(const std::string& name, const std::string& content) {
    std::string out(ZSTD_compressBound(content.size()), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), content.data(), content.size(), 3));
    return add(name, content, 93, out);
  }
  // An LZMA entry without an end marker (7-Zip always writes one): the size ends the stream.
  Entry& lzma_without_end_marker(const std::string& name, const std::string& content) {
    lzma_options_lzma options{};
    lzma_lzma_preset(&options, 6);
    options.ext_flags = 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::string out = std::string("\x10\x02\x05\x00", 4);
    std::uint8_t properties[5];
    lzma_properties_encode(&filters[0], properties);
    out.append(reinterpret_cast<const char*>(properties), 5);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK) ADD_FAILURE() << "LZMA encoder";
    std::string body(content.size() + content.size() / 2 + 1024, '\0');
    stream.next_in = reinterpret_cast<const std::uint8_t*>(content.data());
    stream.avail_in = content.size();
    stream.next_out = reinterpret_cast<std::uint8_t*>(body.data());
    stream.avail_out = body.size();
    if (lzma_code(&stream, LZMA_FINISH) != LZMA_STREAM_END) ADD_FAILURE() << "LZMA encoding";
    body.resize(stream.total_out);
    lzma_end(&stream);
    return add(name, content, 14, out + body);
  }
  Entry& add(const std::string& name, const std::string& content, std::uint16_t method,
             const std::string& data) {
    Entry entry;
    entry.raw_name = name;
    entry.data = data;
    entry.method = method;
    entry.crc = crc_of(content);
    entry.size = content.size();
    entries_.push_back(entry);
    return entries_.back();
  }

  // The Info-ZIP Unicode path extra field for an entry whose stored name is `stored_name`.
  static std::string unicode_path_extra(const std::string& stored_name, const std::string& utf8,
                                        std::uint32_t crc_adjust = 0) {
    std::string field;
    field += '\x01';
    put(field, crc_of(stored_name) + crc_adjust, 4);
    field += utf8;
    std::string extra;
    put(extra, 0x7075, 2);
    put(extra, field.size(), 2);
    return extra + field;
  }

  // Twenty bytes that read as a Zip64 end locator pointing at `record_offset`.
  static std::string zip64_locator(std::uint64_t record_offset) {
    std::string out;
    put(out, 0x07064b50, 4);
    put(out, 0, 4);
    put(out, record_offset, 8);
    put(out, 1, 4);
    return out;
  }

  std::string bytes() const {
    std::string out;
    std::string directory;
    for (const Entry& e : entries_) {
      const std::uint64_t offset = out.size();
      put(out, 0x04034b50, 4);
      put(out, 20, 2);
      put(out, e.flags, 2);
      put(out, e.method, 2);
      put(out, 0, 4);
      put(out, e.crc, 4);
      put(out, e.data.size(), 4);
      put(out, e.size, 4);
      put(out, e.raw_name.size(), 2);
      put(out, 0, 2);
      out += e.raw_name;
      out += e.data;

      put(directory, 0x02014b50, 4);
      put(directory, 20, 2);
      put(directory, 20, 2);
      put(directory, e.flags, 2);
      put(directory, e.method, 2);
      put(directory, 0, 4);
      put(directory, e.crc, 4);
      std::string extra = e.extra;
      if (zip64) {  // every size and the offset in the Zip64 extra field
        put(directory, 0xFFFFFFFF, 4);
        put(directory, 0xFFFFFFFF, 4);
        put(extra, 0x0001, 2);
        put(extra, 24, 2);
        put(extra, e.size, 8);
        put(extra, e.data.size(), 8);
        put(extra, offset, 8);
      } else {
        put(directory, e.data.size(), 4);
        put(directory, e.size, 4);
      }
      put(directory, e.raw_name.size(), 2);
      put(directory, extra.size(), 2);
      put(directory, e.comment.size(), 2);
      put(directory, 0, 2);
      put(directory, 0, 2);
      put(directory, 0, 4);
      put(directory, zip64 ? 0xFFFFFFFF : offset, 4);
      directory += e.raw_name;
      directory += extra;
      directory += e.comment;
    }
    const std::uint64_t directory_offset = out.size();
    out += directory;
    if (zip64) {
      const std::uint64_t record_offset = out.size();
      put(out, 0x06064b50, 4);
      put(out, 44, 8);
      put(out, 45, 2);
      put(out, 45, 2);
      put(out, 0, 8);
      put(out, entries_.size(), 8);
      put(out, entries_.size(), 8);
      put(out, directory.size(), 8);
      put(out, directory_offset, 8);
      out += zip64_locator(record_offset);
    }
    put(out, 0x06054b50, 4);
    put(out, 0, 4);
    put(out, zip64 ? 0xFFFF : entries_.size(), 2);
    put(out, zip64 ? 0xFFFF : entries_.size(), 2);
    put(out, zip64 ? 0xFFFFFFFF : directory.size(), 4);
    put(out, zip64 ? 0xFFFFFFFF : directory_offset, 4);
    put(out, 0, 2);
    // Data in front (a self-extractor's program) does not move the offsets written above.
    return prefix + out;
  }

  bool zip64 = false;   // write the directory in the Zip64 form
  std::string prefix;   // bytes in front of the archive

  void write(const fs::path& path) const { write_file(path, bytes()); }

 private:
  static void put(std::string& out, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out += static_cast<char>(value >> (8 * i));
  }

  std::deque<Entry> entries_;
};

// One final dynamic Deflate block written bit by bit, for streams no compressor writes: codes
// whose lengths leave part of the code space unused, and the like.
struct DynamicBlock {
  // One code of the block's data: a literal/length symbol or a distance symbol, and the
  // value of the extra bits that follow it.
  struct Code {
    bool distance = false;
    unsigned symbol = 0;
    unsigned extra_bits = 0;
    unsigned extra_value = 0;
  };

  std::vector<std::uint8_t> literal_lengths = std::vector<std::uint8_t>(257);  // 257 to 286
  std::vector<std::uint8_t> distance_lengths = std::vector<std::uint8_t>(1);   // 1 to 32
  // The code-length code, by symbol 0 to 18: by default the lengths 0 to 15 take four bits
  // each, a complete code that writes every length as it is.
  std::vector<std::uint8_t> code_length_lengths = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                                                   4, 4, 4, 4, 4, 4, 0, 0, 0};
  std::vector<Code> codes;  // end-of-block is added

  std::string bytes() const {
    std::string out;
    std::uint64_t bits = 0;
    unsigned count = 0;
    auto put = [&](unsigned value, unsigned n) {
      bits |= static_cast<std::uint64_t>(value) << count;
      count += n;
      while (count >= 8) {
        out += static_cast<char>(bits & 0xFF);
        bits >>= 8;
        count -= 8;
      }
    };
    // A canonical code's bits go out most significant first.
    auto put_code = [&](const std::vector<std::uint32_t>& code_of,
                        const std::vector<std::uint8_t>& lengths, unsigned symbol) {
      for (unsigned i = lengths[symbol]; i-- > 0;) put((code_of[symbol] >> i) & 1u, 1);
    };
    const auto cl_codes = canonical(code_length_lengths);
    const auto literal_codes = canonical(literal_lengths);
    const auto distance_codes = canonical(distance_lengths);
    put(1, 1);  // final
    put(2, 2);  // dynamic
    put(static_cast<unsigned>(literal_lengths.size() - 257), 5);
    put(static_cast<unsigned>(distance_lengths.size() - 1), 5);
    put(19 - 4, 4);
    for (unsigned symbol : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15}) {
      put(code_length_lengths[symbol], 3);
    }
    for (std::uint8_t length : literal_lengths) put_code(cl_codes, code_length_lengths, length);
    for (std::uint8_t length : distance_lengths) put_code(cl_codes, code_length_lengths, length);
    for (const Code& code : codes) {
      if (code.distance) put_code(distance_codes, distance_lengths, code.symbol);
      else put_code(literal_codes, literal_lengths, code.symbol);
      put(code.extra_value, code.extra_bits);
    }
    if (256 < literal_lengths.size() && literal_lengths[256] != 0) {
      put_code(literal_codes, literal_lengths, 256);
    }
    put(0, 7);  // pad to a whole byte
    return out;
  }

  static std::vector<std::uint32_t> canonical(const std::vector<std::uint8_t>& lengths) {
    std::uint32_t per_length[17] = {};
    for (std::uint8_t length : lengths) ++per_length[length];
    per_length[0] = 0;
    std::uint32_t next[17] = {};
    std::uint32_t code = 0;
    for (int length = 1; length <= 16; ++length) {
      code = (code + per_length[length - 1]) << 1;
      next[length] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size());
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      if (lengths[symbol] != 0) codes[symbol] = next[lengths[symbol]]++;
    }
    return codes;
  }
};

}  // namespace quorvin::test
