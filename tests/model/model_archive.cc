/*
 * Writes and reads an archive laid out as a method byte, a four-byte little-endian directory
 * offset, the data, and a directory whose names are XORed with NameKey. Read takes the directory
 * to be whole, while ReadChecked runs WhyNotArchive first and tests each record against the file's
 * end. A record then goes to ReadEntryData, with the archive's method, to get its bytes. For a
 * directory cut short, MissingDirectoryBytes walks the same layout and gives the shortfall.
 */
#include "tests/model/model_archive.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace model {
namespace {

void PutLe32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Does no bounds check, so four bytes must exist from `at` on. The cast to uint8_t keeps a byte
// such as 0x80 from being sign-extended over the higher ones; 10 02 00 00 gives 0x210, or 528.
uint32_t GetLe32(const std::string& file, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value |= static_cast<uint32_t>(static_cast<uint8_t>(file[at + i])) << (8 * i);
  }
  return value;
}

// The bytes of the file from `offset` on, at most `count` of them.
std::string Slice(const std::string& file, uint32_t offset, uint32_t count) {
  if (offset >= file.size()) return {};
  return file.substr(offset, count);
}

}  // namespace

// Sums wrap at 256. Position 3 in the 7-byte name of record 2 gives 2 * (3 + 7) = 20, plus 7 % 5 =
// 2, plus 2, so 24. XOR undoes itself, so the writer and the readers share this key.
uint8_t NameKey(uint32_t position, uint32_t index, uint32_t name_length) {
  const uint32_t n = name_length & 0xFF;
  uint32_t key = (2 * ((position + n) & 0xFF)) & 0xFF;
  key = (key + n % 5) & 0xFF;
  key = (key + (index & 0xFF)) & 0xFF;
  return static_cast<uint8_t>(key);
}

std::string WriteArchive(uint8_t method, const std::string& data,
                         const std::vector<Record>& records) {
  std::string file(1, static_cast<char>(method));
  PutLe32(file, static_cast<uint32_t>(5 + data.size()));
  file += data;
  PutLe32(file, static_cast<uint32_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    const uint32_t length = static_cast<uint32_t>(r.name.size());
    PutLe32(file, length);
    for (uint32_t j = 0; j < length; ++j) {
      file.push_back(static_cast<char>(static_cast<uint8_t>(r.name[j]) ^
                                       NameKey(j, static_cast<uint32_t>(i), length)));
    }
    PutLe32(file, r.offset);
    PutLe32(file, r.size);
    PutLe32(file, r.packed_size);
  }
  return file;
}

std::optional<ReadArchive> Read(const std::string& file) {
  if (file.size() < 5) return std::nullopt;
  ReadArchive archive;
  archive.method = static_cast<uint8_t>(file[0]);
  const uint32_t dir_offset = GetLe32(file, 1);
  if (archive.method >= 2 || file.size() < dir_offset) return std::nullopt;
  size_t at = dir_offset;
  const uint32_t count = GetLe32(file, at);
  at += 4;
  for (uint32_t i = 0; i < count; ++i) {
    Record r;
    const uint32_t length = GetLe32(file, at);
    at += 4;
    r.name = file.substr(at, length);
    for (uint32_t j = 0; j < length; ++j) {
      r.name[j] = static_cast<char>(static_cast<uint8_t>(r.name[j]) ^ NameKey(j, i, length));
    }
    at += length;
    r.offset = GetLe32(file, at);
    r.size = GetLe32(file, at + 4);
    r.packed_size = GetLe32(file, at + 8);
    at += 12;
    archive.records.push_back(r);
  }
  return archive;
}

// On kNotArchive *archive is left as it was; on kDamagedDirectory it holds the records read before
// the damage.
ArchiveState ReadChecked(const std::string& file, ReadArchive* archive) {
  if (!WhyNotArchive(file).empty()) return ArchiveState::kNotArchive;
  archive->method = static_cast<uint8_t>(file[0]);
  archive->records.clear();
  uint64_t at = GetLe32(file, 1);
  // The header test accepts an offset equal to the file size, which ends here as a damaged
  // directory.
  if (at + 4 > file.size()) return ArchiveState::kDamagedDirectory;
  const uint32_t count = GetLe32(file, at);
  at += 4;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + 4 > file.size()) return ArchiveState::kDamagedDirectory;
    const uint32_t length = GetLe32(file, at);
    at += 4;
    // `at` is 64 bits wide, so a length near 4 GiB cannot wrap the sum; 12 covers the three
    // numbers after the name.
    if (at + length + 12 > file.size()) return ArchiveState::kDamagedDirectory;
    Record r;
    r.name = file.substr(at, length);
    for (uint32_t j = 0; j < length; ++j) {
      r.name[j] = static_cast<char>(static_cast<uint8_t>(r.name[j]) ^ NameKey(j, i, length));
    }
    at += length;
    r.offset = GetLe32(file, at);
    r.size = GetLe32(file, at + 4);
    r.packed_size = GetLe32(file, at + 8);
    at += 12;
    archive->records.push_back(r);
  }
  return ArchiveState::kSound;
}

// Expects a file that passed the header test, as the offset is read unchecked.
uint64_t MissingDirectoryBytes(const std::string& file) {
  const uint64_t end = file.size();
  uint64_t at = GetLe32(file, 1);
  const auto left = [&] { return at > end ? 0 : end - at; };
  if (left() < 4) return 4 - left();
  const uint64_t count = GetLe32(file, at);
  at += 4;
  if (count * 16 > left()) return count * 16 - left();
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t after = (count - i - 1) * 16;
    if (left() < 4) return 16 + after - left();
    const uint64_t length = GetLe32(file, at);
    at += 4;
    // Counts the rest of this record and 16 bytes for each later one: a 10-byte name with 14 bytes
    // left and one record to follow lacks 22 + 16 - 14 = 24.
    if (length + 12 > left()) return length + 12 + after - left();
    at += length + 12;
  }
  return 0;
}

std::string WhyNotArchive(const std::string& file) {
  if (file.size() < 5) {
    return "shorter than a header: " + std::to_string(file.size()) + " of 5 bytes";
  }
  const uint8_t method = static_cast<uint8_t>(file[0]);
  if (method >= 2) return "a method byte of " + std::to_string(method);
  const uint32_t dir_offset = GetLe32(file, 1);
  if (file.size() < dir_offset) {
    return "the directory starts " + std::to_string(dir_offset - file.size()) +
           " bytes past the end of the file";
  }
  return "";
}

EntryData ReadEntryData(const std::string& file, uint8_t method, const Record& record) {
  EntryData data;
  // Either size being 0 makes a folder entry, whatever its name, and sound stays false for it.
  if (record.size == 0 || record.packed_size == 0) {
    data.folder = true;
    return data;
  }
  const std::string stored = Slice(file, record.offset, record.packed_size);
  if (method == kStored) {
    // The first Size bytes of the packed ones, all of which must be there.
    data.bytes = stored.substr(0, record.size);
    // Size 5 and packed size 8 with 6 bytes left in the file gives all 5 bytes, yet the entry is
    // not sound.
    data.sound = stored.size() == record.packed_size && data.bytes.size() == record.size;
    return data;
  }
  // zlib with all the input and room for exactly Size bytes, in one call:
  // whatever it produced is what can be recovered, and only a stream that
  // ends (checksum included) at exactly Size bytes is the whole entry.
  std::string out(record.size, '\0');
  z_stream stream;
  // Null allocator fields make inflateInit use zlib's own.
  std::memset(&stream, 0, sizeof stream);
  if (inflateInit(&stream) != Z_OK) throw std::runtime_error("inflateInit");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
  stream.avail_in = static_cast<uInt>(stored.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  // Cuts off the zero bytes that inflate did not reach when the stream broke or ended early.
  out.resize(stream.total_out);
  inflateEnd(&stream);
  data.sound = result == Z_STREAM_END && out.size() == record.size;
  data.bytes = out;
  return data;
}

std::string Deflate(const std::string& bytes, int level) {
  // compressBound is the worst case, so room cannot run short; compress2 then sets it to the
  // length used.
  uLongf room = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(room, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&out[0]), &room,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                level) != Z_OK) {
    throw std::runtime_error("compress2");
  }
  out.resize(room);
  return out;
}

}  // namespace model
