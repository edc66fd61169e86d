// The native half of the Python module: the library's calls, with the GIL
// let go while they inflate, deflate or write. The Python half
// (quorvane/__init__.py) gives them the shape scripts expect.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codec/inflation_bound.h"
#include "quorvane/quorvane.h"

namespace py = pybind11;

namespace {

using quorvane::Archive;

// Raises the Python exception `name` of quorvane._errors, made from `args`.
void Raise(const char* name, const py::tuple& args) {
  // The import gives back the module Python has already loaded, if any, so each call costs little
  // more than a lookup. All of this makes Python objects, so the caller must hold the GIL.
  const py::object type = py::module_::import("quorvane._errors").attr(name);
  const py::object error = type(*args);
  // This only sets Python's pending error and then returns as usual. C++ code that calls Raise
  // outside a translator must still throw py::error_already_set to leave, as ReadIntoBytes does.
  PyErr_SetObject(type.ptr(), error.ptr());
}

// pybind11 calls this with an exception that left a bound function. A catch clause sets the
// matching Python error; an exception that no clause takes leaves by the rethrow, and pybind11
// offers it to the next translator. The first clause that fits wins, so one for a base class must
// stay below those for its derived classes.
void TranslateErrors(std::exception_ptr thrown) {
  try {
    if (thrown) std::rethrow_exception(thrown);
  } catch (const quorvane::DamagedEntry& e) {
    const std::vector<uint8_t>& recovered = e.recovered();
    // The same four arguments in the same order as in ReadIntoBytes: text, recovered bytes, their
    // count, the entry's full size. Change both together. py::bytes copies the data, which belongs
    // to the exception.
    Raise("DamagedEntry", py::make_tuple(e.what(),
                                         py::bytes(reinterpret_cast<const char*>(recovered.data()),
                                                   recovered.size()),
                                         e.recovered_size(), e.size()));
  } catch (const quorvane::NotAnArchive& e) {
    Raise("NotAnArchive", py::make_tuple(e.what(), e.reason(), e.damaged_directory()));
  } catch (const quorvane::EntryNotFound& e) {
    Raise("EntryNotFound", py::make_tuple(e.what()));
  } catch (const quorvane::FileError& e) {
    Raise("FileError", py::make_tuple(e.what()));
  } catch (const quorvane::OutOfMemory& e) {
    Raise("OutOfMemory", py::make_tuple(e.what()));
  } catch (const quorvane::WriteRefused& e) {
    Raise("WriteRefused", py::make_tuple(e.what()));
  } catch (const quorvane::Error& e) {
    Raise("Error", py::make_tuple(e.what()));
  }
}

// pybind11 decodes a plain std::string as UTF-8 to make a str and raises when it is not valid.
// Names may be in another code page, so they cross as bytes.
py::bytes Bytes(const std::string& bytes) { return py::bytes(bytes); }

quorvane::NameRule Names(bool cp1252) {
  return cp1252 ? quorvane::NameRule::kCodePage1252 : quorvane::NameRule::kUtf8;
}

// There is no default case, so a compiler that checks enum switches can point out an outcome added
// without its word. The two functions below follow the same pattern.
const char* OutcomeWord(quorvane::EntryOutcome outcome) {
  switch (outcome) {
    case quorvane::EntryOutcome::kDone:
      return "done";
    case quorvane::EntryOutcome::kFolder:
      return "folder";
    case quorvane::EntryOutcome::kUnsafeName:
      return "unsafe name";
    case quorvane::EntryOutcome::kDamaged:
      return "damaged";
    case quorvane::EntryOutcome::kWriteError:
      return "write error";
    case quorvane::EntryOutcome::kExists:
      return "exists";
  }
  // Reached only by a value with no case above.
  return "";
}

const char* PackOutcomeWord(quorvane::PackOutcome outcome) {
  switch (outcome) {
    case quorvane::PackOutcome::kPacked:
      return "packed";
    case quorvane::PackOutcome::kUnchanged:
      return "unchanged";
    case quorvane::PackOutcome::kFolder:
      return "folder";
    case quorvane::PackOutcome::kLeftOut:
      return "left out";
    case quorvane::PackOutcome::kTemporaryFile:
      return "temporary file";
  }
  return "";
}

const char* ChangeWord(quorvane::Change change) {
  switch (change) {
    case quorvane::Change::kSame:
      return "same";
    case quorvane::Change::kAdded:
      return "added";
    case quorvane::Change::kRemoved:
      return "removed";
    case quorvane::Change::kChanged:
      return "changed";
    case quorvane::Change::kUnreadable:
      return "unreadable";
    case quorvane::Change::kLeftOut:
      return "left out";
  }
  return "";
}

// An entry as the Python half takes it: (index, name bytes, name as UTF-8
// bytes under the archive's rule, size, packed size, folder).
py::tuple EntryTuple(const quorvane::Entry& entry) {
  return py::make_tuple(entry.index, Bytes(entry.name_bytes), Bytes(entry.name), entry.size,
                        entry.packed_size, entry.is_folder);
}

quorvane::ExtractOptions ExtractOptions(std::vector<std::string> include,
                                        std::vector<std::string> exclude, bool keep, bool backup) {
  quorvane::ExtractOptions options;
  options.include = std::move(include);
  options.exclude = std::move(exclude);
  options.keep_existing = keep;
  options.backup = backup;
  return options;
}

// One entry's bytes in pieces; the archive stays open while it is.
class NativeStream {
 public:
  explicit NativeStream(quorvane::EntryStream stream) : stream_(std::move(stream)) {}

  // Asking for a writable buffer makes Python refuse a read-only object such as bytes. The GIL is
  // let go after `info` is made and, as locals die in reverse order, taken back before `info`
  // releases its hold on the buffer, which needs it.
  size_t ReadInto(const py::buffer& buffer) {
    py::buffer_info info = buffer.request(true);
    // Counted in bytes, not items: 4 items of 4 bytes give 16.
    const size_t capacity = static_cast<size_t>(info.size * info.itemsize);
    py::gil_scoped_release unlocked;
    return stream_.Read(info.ptr, capacity);
  }
  uint64_t position() const { return stream_.position(); }

 private:
  quorvane::EntryStream stream_;
};

class NativeArchive {
 public:
  NativeArchive(const std::string& path, bool cp1252)
      : archive_(std::make_shared<Archive>(Archive::Open(path, {Names(cp1252)}))) {}

  // The number PackFolder casts back to a Method.
  int method() const { return static_cast<int>(archive_->method()); }
  py::list entries() const {
    py::list list;
    for (const quorvane::Entry& entry : archive_->entries()) list.append(EntryTuple(entry));
    return list;
  }
  // Inflates straight into the bytes object given back when the entry's
  // size is one its stored bytes can give; else (a size no stream of
  // that length reaches) through memory that grows with what comes.
  py::bytes Read(size_t index) const {
    const quorvane::Entry& entry = At(index);
    // The declared size is reserved at once only when the stored bytes could give it. With a
    // method other than kZlib, 100 stored bytes and a size of 100 go the direct way; 10 stored
    // bytes that claim 1,000,000,000 do not, so the claim alone cannot make Python allocate that
    // much.
    if (!entry.is_folder && entry.size <= MostBytesFrom(entry)) {
      return ReadIntoBytes(entry);
    }
    // Declared outside the block so that it outlives the unlocked part: the bytes object below may
    // only be made once the GIL is held again.
    std::vector<uint8_t> bytes;
    {
      py::gil_scoped_release unlocked;
      bytes = archive_->Read(entry);
    }
    return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  NativeStream Open(size_t index) const { return NativeStream(archive_->OpenEntry(At(index))); }
  quorvane::ExtractReport Extract(const std::string& folder, std::vector<std::string> include,
                                  std::vector<std::string> exclude, bool keep, bool backup) const {
    const quorvane::ExtractOptions options =
        ExtractOptions(std::move(include), std::move(exclude), keep, backup);
    // The arguments are plain C++ values by now, and pybind11 converts the report only after the
    // return, when the GIL is back. No Python object is touched in between.
    py::gil_scoped_release unlocked;
    return archive_->Extract(folder, options);
  }
  quorvane::ExtractReport Test(std::vector<std::string> include,
                               std::vector<std::string> exclude) const {
    const quorvane::ExtractOptions options =
        ExtractOptions(std::move(include), std::move(exclude), false, false);
    py::gil_scoped_release unlocked;
    return archive_->Test(options);
  }

 private:
  // The most bytes an entry's stored bytes can give.
  uint64_t MostBytesFrom(const quorvane::Entry& entry) const {
    // Any method but kZlib is taken to give at most one byte for each stored one.
    return archive_->method() == quorvane::Method::kZlib
               ? codec::MostInflatedSize(entry.packed_size)
               : entry.packed_size;
  }

  py::bytes ReadIntoBytes(const quorvane::Entry& entry) const {
    const size_t size = static_cast<size_t>(entry.size);
    // With a null source Python allocates the bytes without filling them in. They are written
    // through `out` below, before any Python code can see the object.
    PyObject* made = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
    if (made == nullptr) throw py::error_already_set();
    // Takes over the one reference, so the object is freed if anything below throws.
    py::object bytes = py::reinterpret_steal<py::object>(made);
    char* out = PyBytes_AS_STRING(made);
    size_t got = 0;
    std::string damage;
    {
      // A DamagedEntry is caught while the GIL is still let go, so only its count and text are
      // kept here; the Python error is made further down. Any other exception takes the GIL back
      // on its way out, before `bytes` is dropped.
      py::gil_scoped_release unlocked;
      try {
        got = archive_->ReadInto(entry, out, size);
      } catch (const quorvane::DamagedEntry& e) {
        got = static_cast<size_t>(e.recovered_size());
        damage = e.what();
      }
    }
    // For an entry of 100 bytes damaged after 60, `got` is 60: the object shrinks to 60 bytes and
    // the error carries it with 60 and 100.
    if (got != size) {
      // Nothing else holds the new object yet: it may shrink in place.
      PyObject* shrunk = bytes.release().ptr();
      // The resize may move the object, and on failure it frees it and sets the pointer to null.
      // That is why `bytes` gave up its reference first; keeping it would free the object twice.
      // `out` must not be used after this.
      if (_PyBytes_Resize(&shrunk, static_cast<Py_ssize_t>(got)) != 0) {
        throw py::error_already_set();
      }
      bytes = py::reinterpret_steal<py::object>(shrunk);
    }
    if (!damage.empty()) {
      Raise("DamagedEntry", py::make_tuple(damage, bytes, got, entry.size));
      // Picks up the error Raise has just set and carries it through C++ back to Python.
      throw py::error_already_set();
    }
    return py::reinterpret_borrow<py::bytes>(bytes);
  }

  // The reference points into the archive's own list, so it is good only while the archive lives.
  // With 3 entries, 0 to 2 pass and 3 raises IndexError.
  const quorvane::Entry& At(size_t index) const {
    if (index >= archive_->entries().size()) throw py::index_error("no entry at that place");
    return archive_->entries()[index];
  }

  std::shared_ptr<const Archive> archive_;
};

quorvane::PackReport PackFolder(const std::string& folder, const std::string& path, int method,
                                int level, const std::string& base, bool cp1252) {
  quorvane::PackOptions options;
  options.method = static_cast<quorvane::Method>(method);
  options.level = level;
  options.base = base;
  options.names = Names(cp1252);
  // The options are complete before the GIL is let go for the whole packing.
  py::gil_scoped_release unlocked;
  return quorvane::Pack(path, folder, options);
}

quorvane::DiffReport DiffFolder(const std::string& path, const std::string& folder, bool cp1252) {
  py::gil_scoped_release unlocked;
  return quorvane::Diff(path, folder, Names(cp1252));
}

}  // namespace

// The name must match the built module's file name, or Python's import does not find its entry
// point.
PYBIND11_MODULE(_quorvane, m) {
  m.doc() = "The quorvane library's native calls; scripts use the quorvane package.";
  py::register_exception_translator(TranslateErrors);

  // No constructor is bound, so scripts get a stream only from Archive.open. Bound before Archive
  // so that the signature of open shows its Python name.
  py::class_<NativeStream>(m, "EntryStream")
      .def("readinto", &NativeStream::ReadInto, py::arg("buffer"))
      .def_property_readonly("position", &NativeStream::position);

  py::class_<NativeArchive>(m, "Archive")
      .def(py::init<const std::string&, bool>(), py::arg("path"), py::arg("cp1252") = false)
      .def_property_readonly("method", &NativeArchive::method)
      .def("entries", &NativeArchive::entries)
      .def("read", &NativeArchive::Read, py::arg("index"))
      .def("open", &NativeArchive::Open, py::arg("index"))
      .def("extract", &NativeArchive::Extract, py::arg("folder"), py::arg("include"),
           py::arg("exclude"), py::arg("keep"), py::arg("backup"))
      .def("test", &NativeArchive::Test, py::arg("include"), py::arg("exclude"));

  // The enums are not registered with pybind11, so outcomes cross as words; handing one over as it
  // is would raise TypeError. Report rows are likewise bound before the reports that hold them.
  py::class_<quorvane::EntryReport>(m, "EntryReport")
      .def_readonly("index", &quorvane::EntryReport::index)
      .def_property_readonly("name_bytes",
                             [](const quorvane::EntryReport& r) { return Bytes(r.name_bytes); })
      .def_property_readonly("outcome",
                             [](const quorvane::EntryReport& r) { return OutcomeWord(r.outcome); })
      .def_readonly("bytes", &quorvane::EntryReport::bytes)
      .def_readonly("size", &quorvane::EntryReport::size)
      .def_readonly("old_kept", &quorvane::EntryReport::old_kept)
      .def_property_readonly("backup_name",
                             [](const quorvane::EntryReport& r) { return Bytes(r.backup_name); })
      .def_readonly("reason", &quorvane::EntryReport::reason)
      .def_readonly("text", &quorvane::EntryReport::text);

  py::class_<quorvane::ExtractReport>(m, "ExtractReport")
      .def_readonly("entries", &quorvane::ExtractReport::entries)
      .def_readonly("unmatched_patterns", &quorvane::ExtractReport::unmatched_patterns)
      .def_property_readonly("complete", &quorvane::ExtractReport::complete);

  py::class_<quorvane::PackEntryReport>(m, "PackEntryReport")
      .def_property_readonly("name_bytes",
                             [](const quorvane::PackEntryReport& r) { return Bytes(r.name); })
      .def_property_readonly(
          "outcome", [](const quorvane::PackEntryReport& r) { return PackOutcomeWord(r.outcome); })
      .def_readonly("text", &quorvane::PackEntryReport::text);

  py::class_<quorvane::PackReport>(m, "PackReport")
      .def_readonly("entries", &quorvane::PackReport::entries)
      .def_property_readonly("complete", &quorvane::PackReport::complete);

  py::class_<quorvane::DiffRow>(m, "DiffRow")
      .def_property_readonly("name_bytes", [](const quorvane::DiffRow& r) { return Bytes(r.name); })
      .def_property_readonly("change",
                             [](const quorvane::DiffRow& r) { return ChangeWord(r.change); })
      .def_readonly("text", &quorvane::DiffRow::text);

  py::class_<quorvane::DiffReport>(m, "DiffReport")
      .def_readonly("rows", &quorvane::DiffReport::rows)
      .def_property_readonly("same", &quorvane::DiffReport::same);

  // pack takes the folder first, diff the archive's path first. Both are strings, so a swap passes
  // the type check; naming the arguments avoids it. None of them has a default here.
  m.def("pack", &PackFolder, py::arg("folder"), py::arg("path"), py::arg("method"),
        py::arg("level"), py::arg("base"), py::arg("cp1252"));
  m.def("diff", &DiffFolder, py::arg("path"), py::arg("folder"), py::arg("cp1252"));
}
