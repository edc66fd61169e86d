// The C interface's writing calls: packing a folder, the writer that takes
// entries one by one, and comparing an archive with a folder.
#include <memory>

#include "library/c_api_boundary.h"
#include "library/c_api_handles.h"

namespace quorvane::c_api {

namespace {

// The last enumerator breaks out of the switch instead of returning there, so the function has a
// return on each path without a default label. Leaving default out lets the compiler warn when a
// new PackOutcome has no case; until it gets one, it would come out as QUORVANE_TEMPORARY_FILE.
quorvane_pack_outcome PackOutcomeOf(PackOutcome outcome) {
  switch (outcome) {
    case PackOutcome::kPacked:
      return QUORVANE_PACKED;
    case PackOutcome::kUnchanged:
      return QUORVANE_PACKED_UNCHANGED;
    case PackOutcome::kFolder:
      return QUORVANE_PACKED_FOLDER;
    case PackOutcome::kLeftOut:
      return QUORVANE_LEFT_OUT;
    case PackOutcome::kTemporaryFile:
      break;
  }
  return QUORVANE_TEMPORARY_FILE;
}

// Built like PackOutcomeOf, with the last case falling to the final return. A kLeftOut row becomes
// QUORVANE_NOT_PACKED, not QUORVANE_LEFT_OUT, which belongs to the pack outcomes.
quorvane_change ChangeOf(Change change) {
  switch (change) {
    case Change::kSame:
      return QUORVANE_SAME;
    case Change::kAdded:
      return QUORVANE_ADDED;
    case Change::kRemoved:
      return QUORVANE_REMOVED;
    case Change::kChanged:
      return QUORVANE_CHANGED;
    case Change::kUnreadable:
      return QUORVANE_UNREADABLE;
    case Change::kLeftOut:
      break;
  }
  return QUORVANE_NOT_PACKED;
}

// The writer's C++ object, or null (with the thread's last error) when the
// archive was given up.
ArchiveWriter* Open(quorvane_writer& writer) {
  // The pointer leads into the handle's own optional, so a reset() of that optional leaves it
  // dangling. Callers fetch it anew in each call and don't keep it.
  if (writer.writer) return &*writer.writer;
  Fail(QUORVANE_WRITE_REFUSED, writer.path + ": the archive is given up");
  return nullptr;
}

// A packed file's report as the C caller is told it; the strings are the
// report's own, alive while it is.
quorvane_pack_record PackRecordOf(const PackEntryReport& entry) {
  // The fields are filled by position, so this order has to follow the struct's declaration: name,
  // its length, outcome, text, system error.
  return {entry.name.c_str(), entry.name.size(), PackOutcomeOf(entry.outcome), entry.text.c_str(),
          entry.system_error};
}

}  // namespace

}  // namespace quorvane::c_api

using namespace quorvane::c_api;

extern "C" {

quorvane_status quorvane_pack_options_new(quorvane_pack_options** options) {
  // BadArgument gets __func__ out here, not inside the lambda below, where __func__ would name the
  // lambda's operator() and the message would no longer start with the C function's name.
  if (options == nullptr) return BadArgument(__func__, "options is NULL");
  *options = nullptr;
  return Guarded([&] {
    *options = new quorvane_pack_options;
    return Succeed();
  });
}

void quorvane_pack_options_free(quorvane_pack_options** options) {
  if (options == nullptr) return;
  // Deleting a null pointer does nothing, so a second call with the same variable, which the line
  // below sets to NULL, is harmless.
  delete *options;
  *options = nullptr;
}

quorvane_status quorvane_pack_options_method(quorvane_pack_options* options,
                                             quorvane_method method) {
  if (options == nullptr) return BadArgument(__func__, "options is NULL");
  // A C caller can pass a number that no enumerator has, so the value is checked before it is
  // used. Without this the conditional below would quietly take an unknown method for kStore.
  if (ValueOf(method) != QUORVANE_METHOD_STORE && ValueOf(method) != QUORVANE_METHOD_ZLIB) {
    return BadArgument(__func__, "method is not a quorvane_method");
  }
  options->options.method =
      method == QUORVANE_METHOD_ZLIB ? quorvane::Method::kZlib : quorvane::Method::kStore;
  return Succeed();
}

quorvane_status quorvane_pack_options_level(quorvane_pack_options* options, int level) {
  if (options == nullptr) return BadArgument(__func__, "options is NULL");
  // Both ends are accepted: 0 and 9 pass, -1 and 10 are refused and leave the stored level as it
  // was. The chosen method isn't looked at, so level and method can be set in either order.
  if (level < 0 || level > 9) return BadArgument(__func__, "zlib's levels are 0 to 9");
  options->options.level = level;
  return Succeed();
}

quorvane_status quorvane_pack_options_base(quorvane_pack_options* options, const char* base_path) {
  if (options == nullptr) return BadArgument(__func__, "options is NULL");
  return Guarded([&] {
    // NULL and an empty string mean the same here, an empty base, so a caller can take back a base
    // set earlier by passing NULL.
    options->options.base = base_path != nullptr ? base_path : "";
    return Succeed();
  });
}

quorvane_status quorvane_pack_options_names(quorvane_pack_options* options, quorvane_names names) {
  if (options == nullptr) return BadArgument(__func__, "options is NULL");
  if (!KnownNames(names)) return BadArgument(__func__, "names is not a quorvane_names");
  options->options.names = NameRuleOf(names);
  return Succeed();
}

quorvane_status quorvane_pack_options_threads(quorvane_pack_options* options, unsigned threads) {
  if (options == nullptr) return BadArgument(__func__, "options is NULL");
  options->options.threads = threads;
  return Succeed();
}

quorvane_status quorvane_pack_options_on_entry(quorvane_pack_options* options,
                                               quorvane_pack_entry_callback callback, void* user) {
  if (options == nullptr) return BadArgument(__func__, "options is NULL");
  // Only stored here; quorvane_pack calls it later, so whatever user points to has to live until
  // that run is over. A second call replaces the pair, and a NULL callback switches the hook off.
  options->on_entry = callback;
  options->on_entry_user = user;
  return Succeed();
}

quorvane_status quorvane_pack(const char* archive_path, const char* folder,
                              const quorvane_pack_options* options, quorvane_pack_callback callback,
                              void* user, quorvane_pack_summary* summary) {
  // Cleared before the first check, so a refused, failed or stopped run leaves zeros in the
  // summary and not the caller's old numbers.
  if (summary != nullptr) *summary = {};
  if (archive_path == nullptr) return BadArgument(__func__, "archive_path is NULL");
  if (folder == nullptr) return BadArgument(__func__, "folder is NULL");
  return Guarded([&] {
    // Works on a copy: the hook added below stays out of the caller's const options, which can
    // serve for further runs.
    quorvane::PackOptions chosen = options != nullptr ? options->options : quorvane::PackOptions{};
    if (options != nullptr && options->on_entry != nullptr) {
      // The lambda holds references to this call's variables, which is fine because chosen dies
      // with this frame. C and C++ disagree on the sign: the C callback returns 0 to go on, the
      // C++ hook returns true, hence the == 0.
      chosen.on_entry = [&](const quorvane::PackEntryReport& entry) {
        const quorvane_pack_record record = PackRecordOf(entry);
        return options->on_entry(options->on_entry_user, &record) == 0;
      };
    }
    const quorvane::PackReport report = quorvane::Pack(archive_path, folder, chosen);
    // Returning before the loop means that after a stop the closing callback hears nothing and the
    // summary stays at zero, though on_entry has already heard some entries.
    if (report.stopped) return Fail(QUORVANE_STOPPED, "stopped by the caller");
    size_t left_out = 0;
    for (const quorvane::PackEntryReport& entry : report.entries) {
      // Counted before the callback is looked at, so the summary is right even when the caller
      // passes no callback.
      if (entry.outcome == quorvane::PackOutcome::kLeftOut) ++left_out;
      if (callback == nullptr) continue;
      const quorvane_pack_record record = PackRecordOf(entry);
      callback(user, &record);
    }
    if (summary != nullptr) *summary = {report.entries.size(), left_out};
    return Succeed();
  });
}

quorvane_status quorvane_writer_open(const char* path, const quorvane_pack_options* options,
                                     quorvane_writer** writer) {
  if (writer == nullptr) return BadArgument(__func__, "writer is NULL");
  *writer = nullptr;
  if (path == nullptr) return BadArgument(__func__, "path is NULL");
  return Guarded([&] {
    // The unique_ptr owns the handle until the writer inside it is built. If that throws, the
    // handle is freed and *writer stays NULL; release() hands it over only after that.
    auto opened = std::make_unique<quorvane_writer>();
    opened->path = path;
    // Only the C++ options go in. An on_entry callback kept beside them in the C options is not
    // passed to the writer.
    opened->writer.emplace(path, options != nullptr ? options->options : quorvane::PackOptions{});
    *writer = opened.release();
    return Succeed();
  });
}

quorvane_status quorvane_writer_add(quorvane_writer* writer, const char* name, size_t name_length,
                                    const void* data, size_t size) {
  if (writer == nullptr) return BadArgument(__func__, "writer is NULL");
  std::string_view entry_name;
  if (!NameOf(name, name_length, entry_name)) return BadArgument(__func__, "name is NULL");
  // NULL with size 0 passes this check and goes on to the library, which decides about empty
  // entries.
  if (data == nullptr && size != 0) return BadArgument(__func__, "data is NULL");
  return Guarded([&] {
    quorvane::ArchiveWriter* open = Open(*writer);
    // Open has already recorded the message, so only the status is left to return.
    if (open == nullptr) return QUORVANE_WRITE_REFUSED;
    open->Add(entry_name, data, size);
    return Succeed();
  });
}

quorvane_status quorvane_writer_add_from(quorvane_writer* writer, const char* name,
                                         size_t name_length, quorvane_read_callback read,
                                         void* user) {
  if (writer == nullptr) return BadArgument(__func__, "writer is NULL");
  std::string_view entry_name;
  if (!NameOf(name, name_length, entry_name)) return BadArgument(__func__, "name is NULL");
  if (read == nullptr) return BadArgument(__func__, "read is NULL");
  return Guarded([&] {
    quorvane::ArchiveWriter* open = Open(*writer);
    if (open == nullptr) return QUORVANE_WRITE_REFUSED;
    try {
      open->AddStream(entry_name, [&](void* out, size_t capacity) {
        // Starts at 0, so a callback that succeeds without setting it reports no bytes, which ends
        // the entry. A failure can't be told through the returned count, so it travels as an
        // exception through AddStream to the handler below.
        size_t got = 0;
        if (read(user, out, capacity, &got) != 0) throw CallbackFailed();
        return got;
      });
    } catch (const CallbackFailed&) {
      // Part of the entry may be in the archive already, with no place in
      // its directory: the archive is given up rather than left so.
      writer->writer.reset();
      // Thrown on so that Guarded makes the status and message of it. The pointer open is dangling
      // by now and must not be used.
      throw;
    }
    return Succeed();
  });
}

quorvane_status quorvane_writer_add_folder(quorvane_writer* writer, const char* name,
                                           size_t name_length) {
  if (writer == nullptr) return BadArgument(__func__, "writer is NULL");
  std::string_view entry_name;
  if (!NameOf(name, name_length, entry_name)) return BadArgument(__func__, "name is NULL");
  return Guarded([&] {
    quorvane::ArchiveWriter* open = Open(*writer);
    if (open == nullptr) return QUORVANE_WRITE_REFUSED;
    open->AddFolder(entry_name);
    return Succeed();
  });
}

quorvane_status quorvane_writer_finish(quorvane_writer* writer) {
  if (writer == nullptr) return BadArgument(__func__, "writer is NULL");
  return Guarded([&] {
    quorvane::ArchiveWriter* open = Open(*writer);
    if (open == nullptr) return QUORVANE_WRITE_REFUSED;
    // The optional stays filled after finishing, so a second call gets past Open and is refused by
    // the C++ writer itself.
    open->Finish();
    return Succeed();
  });
}

quorvane_status quorvane_writer_abandon(quorvane_writer* writer) {
  if (writer == nullptr) return BadArgument(__func__, "writer is NULL");
  // Destroys the C++ writer but keeps the handle and its path, which Open needs for its message.
  // Calling it twice is harmless, and the handle still has to be freed.
  writer->writer.reset();
  return Succeed();
}

void quorvane_writer_free(quorvane_writer** writer) {
  if (writer == nullptr) return;
  delete *writer;
  *writer = nullptr;
}

quorvane_status quorvane_diff(const char* archive_path, const char* folder, quorvane_names names,
                              quorvane_diff_callback callback, void* user, int* same) {
  // Set first, so a diff that fails doesn't leave a 1 from an earlier call.
  if (same != nullptr) *same = 0;
  if (archive_path == nullptr) return BadArgument(__func__, "archive_path is NULL");
  if (folder == nullptr) return BadArgument(__func__, "folder is NULL");
  if (!KnownNames(names)) return BadArgument(__func__, "names is not a quorvane_names");
  return Guarded([&] {
    const quorvane::DiffReport report = quorvane::Diff(archive_path, folder, NameRuleOf(names));
    if (callback != nullptr) {
      for (const quorvane::DiffRow& row : report.rows) {
        // The strings belong to report and are gone when this call returns, so a callback that
        // wants to keep them has to copy them.
        const quorvane_diff_row c_row{row.name.c_str(), row.name.size(), ChangeOf(row.change),
                                      row.text.c_str(), row.system_error};
        callback(user, &c_row);
      }
    }
    if (same != nullptr) *same = report.same() ? 1 : 0;
    return Succeed();
  });
}

}  // extern "C"
