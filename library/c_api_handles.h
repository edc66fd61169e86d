// What the C interface's opaque handles hold: the C++ objects they stand
// for, and the little the C calls add to them.
#ifndef QUORVANE_LIBRARY_C_API_HANDLES_H_
#define QUORVANE_LIBRARY_C_API_HANDLES_H_

#include <optional>
#include <string>

#include "library/c_api_boundary.h"
#include "quorvane.h"
#include "quorvane/archive.h"
#include "quorvane/extract_report.h"
#include "quorvane/pack.h"

namespace quorvane::c_api {

inline bool KnownNames(const quorvane_names& names) {
  const int value = ValueOf(names);
  return value == QUORVANE_NAMES_UTF8 || value == QUORVANE_NAMES_CP1252;
}

inline NameRule NameRuleOf(quorvane_names names) {
  return names == QUORVANE_NAMES_CP1252 ? NameRule::kCodePage1252 : NameRule::kUtf8;
}

}  // namespace quorvane::c_api

struct quorvane_archive {
  quorvane::Archive archive;
};

struct quorvane_stream {
  quorvane::EntryStream stream;
};

struct quorvane_writer {
  // Empty once the archive is given up.
  std::optional<quorvane::ArchiveWriter> writer;
  std::string path;
};

struct quorvane_extract_options {
  quorvane::ExtractOptions options;
  quorvane_pattern_callback on_unmatched = nullptr;
  void* on_unmatched_user = nullptr;
};

struct quorvane_pack_options {
  quorvane::PackOptions options;
  quorvane_pack_entry_callback on_entry = nullptr;
  void* on_entry_user = nullptr;
};

#endif  // QUORVANE_LIBRARY_C_API_HANDLES_H_
