#include "core/entry_selection.h"

#include "platform/process.h"
#include "text/code_page_1252.h"

namespace core {

EntrySelection::EntrySelection(const Selection& selection)
    : filter_(selection.includes, selection.excludes),
      // Where file names are bytes of a code page (Windows), the archive's
      // bytes are already the system's.
      convert_names_(selection.names_cp1252 && platform::FileNamesAreUtf8()) {}

bool EntrySelection::Take(pak::TPAKItem& item) {
  if (convert_names_) item.Name = text::Cp1252ToUtf8(item.Name);
  return filter_.TakesAll() || filter_.Takes(item.Name);
}

}  // namespace core
