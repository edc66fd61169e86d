// The C interface's statuses, its last error (one per thread), the
// version and the memory it hands out.
#include "library/c_api_boundary.h"

#include <cstdlib>
#include <exception>
#include <new>

#include "quorvane/errors.h"

namespace quorvane::c_api {

namespace {

// The state behind the quorvane_last_ calls. Fail and Succeed reset all four fields, so that
// nothing from an earlier call shows beside a newer result.
struct LastError {
  std::string message;
  int system_error = 0;
  // A NOT_AN_ARCHIVE's reason in brackets, and whether the directory was
  // damaged.
  std::string reason;
  int damaged_directory = 0;
};

// Built at a thread's first use and gone when the thread ends. Threads never see each other's
// errors, so no lock is needed, but an error must be read on the thread whose call failed.
LastError& ThreadsLastError() {
  thread_local LastError last;
  return last;
}

// Keeps why a file is no archive beside the message Fail kept.
void RememberRefusal(const std::string& reason, bool damaged_directory) noexcept {
  LastError& last = ThreadsLastError();
  // Set before the copy below, which can fail, so the flag holds even when the reason is lost.
  last.damaged_directory = damaged_directory ? 1 : 0;
  try {
    last.reason = reason;
  } catch (const std::bad_alloc&) {
    last.reason.clear();
  }
}

}  // namespace

// Replaces the whole record, the reason and the directory flag included, so RememberRefusal has to
// come after it. Returning the status lets callers write `return Fail(...)`.
quorvane_status Fail(quorvane_status status, const std::string& message,
                     int system_error) noexcept {
  LastError& last = ThreadsLastError();
  last.system_error = system_error;
  last.reason.clear();
  last.damaged_directory = 0;
  try {
    last.message = message;
  } catch (const std::bad_alloc&) {
    // No room for the words: the status says enough.
    last.message.clear();
  }
  return status;
}

quorvane_status BadArgument(const char* function, const char* what) noexcept {
  try {
    // Gives, for example, "quorvane_archive_open: path is NULL". Joining the words may allocate,
    // and this function is noexcept, so a lack of memory is caught here and the status goes out
    // with an empty message.
    return Fail(QUORVANE_BAD_ARGUMENT, std::string(function) + ": " + what);
  } catch (const std::bad_alloc&) {
    return Fail(QUORVANE_BAD_ARGUMENT, {});
  }
}

// The last error thus belongs to the latest call that reported a status, not to the latest
// failure: a successful call wipes it.
quorvane_status Succeed() noexcept {
  LastError& last = ThreadsLastError();
  last.message.clear();
  last.system_error = 0;
  last.reason.clear();
  last.damaged_directory = 0;
  return QUORVANE_OK;
}

quorvane_status StatusOfCurrentException() noexcept {
  try {
    // Rethrows the exception being handled to find its type, so this must run inside a catch
    // block; with none in flight, the program would end. The first handler that fits wins, so the
    // general ones stand last: std::bad_alloc is itself a std::exception and would otherwise
    // become an internal error.
    throw;
  } catch (const StoppedByCaller&) {
    return Fail(QUORVANE_STOPPED, "stopped by the caller");
  } catch (const CallbackFailed&) {
    return Fail(QUORVANE_CALLBACK_FAILED, "the caller's read callback failed");
  } catch (const FileError& error) {
    return Fail(QUORVANE_FILE_ERROR, error.what(), error.system_error());
  } catch (const NotAnArchive& error) {
    // Fail clears the reason, so it runs before RememberRefusal.
    const quorvane_status status = Fail(QUORVANE_NOT_AN_ARCHIVE, error.what());
    RememberRefusal(error.reason(), error.damaged_directory());
    return status;
  } catch (const DamagedEntry& error) {
    return Fail(QUORVANE_DAMAGED_ENTRY, error.what());
  } catch (const EntryNotFound& error) {
    return Fail(QUORVANE_ENTRY_NOT_FOUND, error.what());
  } catch (const WriteRefused& error) {
    return Fail(QUORVANE_WRITE_REFUSED, error.what());
  } catch (const OutOfMemory& error) {
    return Fail(QUORVANE_OUT_OF_MEMORY, error.what());
  } catch (const std::bad_alloc&) {
    return Fail(QUORVANE_OUT_OF_MEMORY, "out of memory");
  } catch (const std::exception& error) {
    return Fail(QUORVANE_INTERNAL_ERROR, error.what());
  } catch (...) {
    return Fail(QUORVANE_INTERNAL_ERROR, "an unknown failure");
  }
}

}  // namespace quorvane::c_api

extern "C" {

const char* quorvane_version(void) { return QUORVANE_VERSION_STRING; }

unsigned quorvane_version_number(void) { return QUORVANE_VERSION_NUMBER; }

// An empty string, not NULL, when there is no error. The pointer leads into the thread's record,
// so copy the text before the thread's next call into the library.
const char* quorvane_last_message(void) {
  return quorvane::c_api::ThreadsLastError().message.c_str();
}

int quorvane_last_system_error(void) { return quorvane::c_api::ThreadsLastError().system_error; }

const char* quorvane_status_text(quorvane_status status) {
  // Switches on the plain int, so that a number outside the enum gets "unknown status". The texts
  // are literals and must not be freed.
  switch (quorvane::c_api::ValueOf(status)) {
    case QUORVANE_OK:
      return "ok";
    case QUORVANE_FILE_ERROR:
      return "file error";
    case QUORVANE_NOT_AN_ARCHIVE:
      return "not an archive";
    case QUORVANE_DAMAGED_ENTRY:
      return "damaged entry";
    case QUORVANE_ENTRY_NOT_FOUND:
      return "entry not found";
    case QUORVANE_WRITE_REFUSED:
      return "write refused";
    case QUORVANE_OUT_OF_MEMORY:
      return "out of memory";
    case QUORVANE_BAD_ARGUMENT:
      return "bad argument";
    case QUORVANE_BUFFER_TOO_SMALL:
      return "buffer too small";
    case QUORVANE_STOPPED:
      return "stopped by the caller";
    case QUORVANE_CALLBACK_FAILED:
      return "callback failed";
    case QUORVANE_INTERNAL_ERROR:
      return "internal error";
  }
  return "unknown status";
}

// For memory from quorvane_archive_read and quorvane_archive_extracted_path, which use malloc;
// handles have their own close and free calls. NULL is allowed.
void quorvane_free(void* memory) { std::free(memory); }

// Empty unless the last error is a QUORVANE_NOT_AN_ARCHIVE from an exception. It is lent in the
// same way as the message.
const char* quorvane_last_reason(void) {
  return quorvane::c_api::ThreadsLastError().reason.c_str();
}

int quorvane_last_damaged_directory(void) {
  return quorvane::c_api::ThreadsLastError().damaged_directory;
}

}  // extern "C"
