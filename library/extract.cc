// Extracting and testing an open archive's entries.
#include "library/archive_state.h"
#include "library/not_built.h"
#include "quorvane/archive.h"

namespace quorvane {

bool ExtractReport::complete() const { NotBuiltYet(); }

ExtractReport Archive::Extract(const std::string&, const ExtractOptions&) const { NotBuiltYet(); }
ExtractReport Archive::Test(const ExtractOptions&) const { NotBuiltYet(); }

}  // namespace quorvane
