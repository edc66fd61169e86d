// Packing a folder, writing entries one by one, and comparing a folder
// with an archive.
#include "quorvane/pack.h"

#include "library/not_built.h"

namespace quorvane {

// Gives callers of packing, writing and comparing something to compile and link against: the calls
// that would do work throw the library's Error through NotBuiltYet, and so do the two report
// checks.
bool PackReport::complete() const { NotBuiltYet(); }
PackReport Pack(const std::string&, const std::string&, const PackOptions&) { NotBuiltYet(); }

// Defined ahead of the writer's moves and destructor, which are defaulted here, where State is a
// complete type.
struct ArchiveWriter::State {};
ArchiveWriter::ArchiveWriter(const std::string&, const PackOptions&) { NotBuiltYet(); }
ArchiveWriter::ArchiveWriter(ArchiveWriter&&) noexcept = default;
ArchiveWriter& ArchiveWriter::operator=(ArchiveWriter&&) noexcept = default;
ArchiveWriter::~ArchiveWriter() = default;
void ArchiveWriter::Add(std::string_view, const void*, size_t) { NotBuiltYet(); }
void ArchiveWriter::AddStream(std::string_view, const std::function<size_t(void*, size_t)>&) {
  NotBuiltYet();
}
void ArchiveWriter::AddFolder(std::string_view) { NotBuiltYet(); }
void ArchiveWriter::Finish() { NotBuiltYet(); }

bool DiffReport::same() const { NotBuiltYet(); }
DiffReport Diff(const std::string&, const std::string&, NameRule) { NotBuiltYet(); }

}  // namespace quorvane
