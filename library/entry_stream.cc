// Reading one entry's bytes in pieces.
#include "library/not_built.h"
#include "quorvane/archive.h"

namespace quorvane {

struct EntryStream::State {};
EntryStream::EntryStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
EntryStream::EntryStream(EntryStream&&) noexcept = default;
EntryStream& EntryStream::operator=(EntryStream&&) noexcept = default;
EntryStream::~EntryStream() = default;
size_t EntryStream::Read(void*, size_t) { NotBuiltYet(); }
uint64_t EntryStream::position() const { NotBuiltYet(); }
const Entry& EntryStream::entry() const { NotBuiltYet(); }

}  // namespace quorvane
