// Opening an archive and reading its entries.
#include "quorvane/archive.h"

#include "library/archive_state.h"
#include "library/not_built.h"

namespace quorvane {

Archive Archive::Open(const std::string&, const OpenOptions&) { NotBuiltYet(); }
Archive Archive::Open(std::shared_ptr<RandomAccessSource>, const OpenOptions&) { NotBuiltYet(); }

Archive::Archive(std::shared_ptr<const State> state) : state_(std::move(state)) {}
Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;
Archive::~Archive() = default;

Method Archive::method() const { return static_cast<Method>(state_->method); }
const std::vector<Entry>& Archive::entries() const { return state_->entries; }
const Entry* Archive::Find(std::string_view) const { NotBuiltYet(); }
const Entry& Archive::GetEntry(std::string_view) const { NotBuiltYet(); }
std::vector<uint8_t> Archive::Read(const Entry&) const { NotBuiltYet(); }
EntryStream Archive::OpenEntry(const Entry&) const { NotBuiltYet(); }

}  // namespace quorvane
