// The model's own view of an archive file: its writer (for the generator)
// and its reader (for the prediction), written from the format's
// description alone, with zlib's one-call inflate as the judge of every
// compressed entry.
#ifndef QUORVANE_TESTS_MODEL_MODEL_ARCHIVE_H_
#define QUORVANE_TESTS_MODEL_MODEL_ARCHIVE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace model {

inline constexpr uint8_t kStored = 0;
inline constexpr uint8_t kZlib = 1;

// One directory record, its name as the reader restores it.
struct Record {
  std::string name;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t packed_size = 0;
};

// The stored form of a name byte and its restored form are one XOR apart.
uint8_t NameKey(uint32_t position, uint32_t index, uint32_t name_length);

// An archive: the header, `data` from byte 5 on, then the directory.
// Records point into the file as given (data starts at offset 5).
std::string WriteArchive(uint8_t method, const std::string& data,
                         const std::vector<Record>& records);

struct ReadArchive {
  uint8_t method = 0;
  std::vector<Record> records;
};
// The archive in `file`, or nothing when the header test rejects it. The
// generator writes only whole directories, so no damaged one is handled.
std::optional<ReadArchive> Read(const std::string& file);

// What a reader that checks every record finds in `file`: an archive whose
// directory it read whole, a file the header test rejects, or a directory
// that runs past the end of the file.
enum class ArchiveState { kSound, kNotArchive, kDamagedDirectory };
ArchiveState ReadChecked(const std::string& file, ReadArchive* archive);

// For a directory that runs past the end of `file`: how many bytes it
// lacks at least, as far as the count and the name lengths read so far
// tell (every record takes at least 16 bytes).
uint64_t MissingDirectoryBytes(const std::string& file);

// Why the header test rejects `file`, as -t, -l and --json say it: the
// file is shorter than the header, its method byte is neither 0 nor 1, or
// its directory starts past its end. "" for a file Read accepts.
std::string WhyNotArchive(const std::string& file);

// What an entry's data gives: for a folder entry nothing; otherwise the
// bytes that can be recovered and whether they are the whole entry.
struct EntryData {
  bool folder = false;
  bool sound = false;
  std::string bytes;
};
EntryData ReadEntryData(const std::string& file, uint8_t method, const Record& record);

// zlib's own deflate, for the generator.
std::string Deflate(const std::string& bytes, int level);

}  // namespace model

#endif  // QUORVANE_TESTS_MODEL_MODEL_ARCHIVE_H_
