/* The quorvane library's C interface: reading, extracting, writing and
   comparing the PAK archives of Dolmrath from C and from every language
   and compiler that can call C (an MSVC program, .NET's P/Invoke,
   Python's ctypes).

   C99. Handles are opaque; no C++ type and no exception crosses this
   interface. Every call that can fail returns a quorvane_status; after
   one that did not return QUORVANE_OK, quorvane_last_message() and
   quorvane_last_system_error() say why. Both are the calling thread's own:
   each thread sees the outcome of its own last call.

   Handles are released with the function named for them, which takes the
   caller's pointer and sets it to NULL, so that a later call with it is
   refused (QUORVANE_BAD_ARGUMENT) rather than using freed memory.

   Names are bytes with a length. Where a name is given to the library, a
   length of QUORVANE_NUL_TERMINATED means the name ends at its first NUL.

   An archive may be used from several threads at once; a stream, a
   writer and an options object from one thread at a time. */
#ifndef QUORVANE_C_H_
#define QUORVANE_C_H_

#include <stddef.h>
#include <stdint.h>

#ifndef QUORVANE_API
#if defined(_WIN32)
#if defined(QUORVANE_BUILD_LIBRARY)
#define QUORVANE_API __declspec(dllexport)
#else
#define QUORVANE_API __declspec(dllimport)
#endif
#else
#define QUORVANE_API __attribute__((visibility("default")))
#endif
#endif

#define QUORVANE_VERSION_MAJOR 1
#define QUORVANE_VERSION_MINOR 0
#define QUORVANE_VERSION_PATCH 0
#define QUORVANE_VERSION_STRING "1.0.0"
/* MAJOR * 10000 + MINOR * 100 + PATCH, as quorvane_version_number(). */
#define QUORVANE_VERSION_NUMBER \
  (QUORVANE_VERSION_MAJOR * 10000 + QUORVANE_VERSION_MINOR * 100 + QUORVANE_VERSION_PATCH)

#define QUORVANE_NUL_TERMINATED ((size_t)-1)

#ifdef __cplusplus
extern "C" {
#endif

typedef enum quorvane_status {
  QUORVANE_OK = 0,
  QUORVANE_FILE_ERROR = 1,       /* a file could not be opened, read or written */
  QUORVANE_NOT_AN_ARCHIVE = 2,   /* not a PAK archive, or its directory is damaged */
  QUORVANE_DAMAGED_ENTRY = 3,    /* an entry's data is short or broken */
  QUORVANE_ENTRY_NOT_FOUND = 4,  /* no entry has that name, or none is at that index */
  QUORVANE_WRITE_REFUSED = 5,    /* the archive being written refused the call */
  QUORVANE_OUT_OF_MEMORY = 6,    /* memory ran out for the request */
  QUORVANE_BAD_ARGUMENT = 7,     /* a NULL handle or pointer, or a value out of range */
  QUORVANE_BUFFER_TOO_SMALL = 8, /* the caller's buffer cannot hold the entry */
  QUORVANE_STOPPED = 9,          /* the caller's callback asked to stop */
  QUORVANE_CALLBACK_FAILED = 10, /* the caller's read callback said it failed */
  QUORVANE_INTERNAL_ERROR = 11   /* the library failed in a way it did not foresee */
} quorvane_status;

typedef enum quorvane_method {
  QUORVANE_METHOD_STORE = 0,
  QUORVANE_METHOD_ZLIB = 1
} quorvane_method;

/* How an entry's name bytes become text. */
typedef enum quorvane_names {
  QUORVANE_NAMES_UTF8 = 0,  /* the bytes as they are (the programs' default) */
  QUORVANE_NAMES_CP1252 = 1 /* Windows code page 1252, as --names=cp1252 */
} quorvane_names;

/* What extracting or testing did with an entry. */
typedef enum quorvane_outcome {
  QUORVANE_OUTCOME_DONE = 0,        /* all of its bytes written (or checked) */
  QUORVANE_OUTCOME_FOLDER = 1,      /* a folder entry: its folders stand */
  QUORVANE_OUTCOME_UNSAFE_NAME = 2, /* the name reaches outside the folder: nothing made */
  QUORVANE_OUTCOME_DAMAGED = 3,     /* short or broken data: what could be had */
  QUORVANE_OUTCOME_WRITE_ERROR = 4, /* a file or folder could not be made or written */
  QUORVANE_OUTCOME_EXISTS = 5       /* something was at the place and was kept */
} quorvane_outcome;

/* What packing did with a file or folder. */
typedef enum quorvane_pack_outcome {
  QUORVANE_PACKED = 0,
  QUORVANE_PACKED_UNCHANGED = 1, /* taken from the base archive as it was */
  QUORVANE_PACKED_FOLDER = 2,    /* an empty folder, kept as a folder entry */
  QUORVANE_LEFT_OUT = 3,         /* not packed (unreadable, too large, ...): see the text */
  QUORVANE_TEMPORARY_FILE = 4    /* one of the programs' own leftovers: not packed */
} quorvane_pack_outcome;

/* How a name differs between an archive and a folder. */
typedef enum quorvane_change {
  QUORVANE_SAME = 0,       /* the archive holds the file as it is */
  QUORVANE_ADDED = 1,      /* in the folder only */
  QUORVANE_REMOVED = 2,    /* in the archive only */
  QUORVANE_CHANGED = 3,    /* in both, with other bytes */
  QUORVANE_UNREADABLE = 4, /* the file could not be read: not known */
  QUORVANE_NOT_PACKED = 5  /* in the folder only, and packing would leave it out */
} quorvane_change;

typedef struct quorvane_archive quorvane_archive;
typedef struct quorvane_stream quorvane_stream;
typedef struct quorvane_writer quorvane_writer;
typedef struct quorvane_extract_options quorvane_extract_options;
typedef struct quorvane_pack_options quorvane_pack_options;

/* An entry of an open archive. The pointers stay valid as long as the
   archive is open; neither string is NUL-free, but each ends with a NUL
   after its length. */
typedef struct quorvane_entry {
  size_t index;           /* its place in the directory */
  const char* name_bytes; /* the name as the archive holds it: any bytes */
  size_t name_bytes_length;
  const char* name; /* the name as UTF-8 under the archive's quorvane_names */
  size_t name_length;
  uint64_t size;
  uint64_t packed_size;
  int is_folder; /* nonzero for an entry without data that stands for a folder */
} quorvane_entry;

/* One entry's outcome, as extracting or testing gives it to the caller's
   callback. Valid during the call only. */
typedef struct quorvane_entry_record {
  size_t index; /* the entry's place in the directory */
  const char* name_bytes;
  size_t name_bytes_length;
  quorvane_outcome outcome;
  uint64_t bytes;          /* written (or checked) */
  uint64_t size;           /* the entry's size */
  int old_kept;            /* DAMAGED: what was at the place stays as it was */
  const char* backup_name; /* the old file's new name when backup renamed one, else "" */
  const char* reason;      /* the system's words for WRITE_ERROR, else "" */
  const char* text;        /* the words `quorvane` ends the entry's line with */
  int system_error;        /* WRITE_ERROR: the system's error number (as
                              quorvane_last_system_error's), else 0 */
} quorvane_entry_record;

typedef struct quorvane_pack_record {
  const char* name; /* the entry's name as the archive holds it */
  size_t name_length;
  quorvane_pack_outcome outcome;
  const char* text; /* the words `quorvane-pack` ends the line with */
  int system_error; /* LEFT_OUT as unreadable: the system's error number, else 0 */
} quorvane_pack_record;

typedef struct quorvane_diff_row {
  const char* name;
  size_t name_length;
  quorvane_change change;
  const char* text; /* the line `quorvane-pack --diff` prints for it */
  int system_error; /* UNREADABLE: the system's error number, else 0 */
} quorvane_diff_row;

/* What a whole extract or test run did. */
typedef struct quorvane_extract_summary {
  size_t entries;            /* entries the patterns took and the run reached */
  size_t incomplete;         /* of those, not done in full (not DONE, FOLDER or EXISTS) */
  size_t unmatched_patterns; /* include patterns that took no entry */
} quorvane_extract_summary;

typedef struct quorvane_pack_summary {
  size_t entries; /* files and folders the run met */
  size_t left_out;
} quorvane_pack_summary;

/* Copies up to `count` bytes at `position` of the caller's archive into
   `out` and returns how many; fewer only at the end or when reading
   fails. May be called from several threads at once. */
typedef size_t (*quorvane_read_at_callback)(void* user, uint64_t position, void* out, size_t count);
/* Puts the next bytes of an entry being written into `out`, at most
   `capacity`, and their count into *got (0 at the end; it is not called
   again). Returns 0, or nonzero when reading failed. */
typedef int (*quorvane_read_callback)(void* user, void* out, size_t capacity, size_t* got);
/* Told each entry's record as soon as the entry is done. Returns 0 to go
   on; anything else stops the run there, which then returns
   QUORVANE_STOPPED. */
typedef int (*quorvane_entry_callback)(void* user, const quorvane_entry_record* record);
/* Told each include pattern that took no entry, once a run is over. */
typedef void (*quorvane_pattern_callback)(void* user, const char* pattern);
typedef void (*quorvane_pack_callback)(void* user, const quorvane_pack_record* record);
/* Told each file's or folder's record as soon as it is packed. Returns 0
   to go on; anything else stops the run there: no archive is written and
   the run returns QUORVANE_STOPPED. */
typedef int (*quorvane_pack_entry_callback)(void* user, const quorvane_pack_record* record);
typedef void (*quorvane_diff_callback)(void* user, const quorvane_diff_row* row);

/* ---- The library ---- */

/* QUORVANE_VERSION_STRING of the library loaded, e.g. "1.0.0". */
QUORVANE_API const char* quorvane_version(void);
QUORVANE_API unsigned quorvane_version_number(void);

/* The message of the calling thread's last failed call ("" after one that
   succeeded); valid until the thread's next call. */
QUORVANE_API const char* quorvane_last_message(void);
/* The system's error number (errno; on Windows, the system's code as the
   C runtime's errno: ENOENT, EACCES, EEXIST, ENOSPC, EPIPE, EBADF,
   ENOTDIR, ENOMEM, ENAMETOOLONG, else EIO) of the calling thread's last
   failed call, when the system refused it (FILE_ERROR); 0 after a call
   that succeeded or failed for a reason of the library's own. */
QUORVANE_API int quorvane_last_system_error(void);
/* A status's name in words ("file error", "stopped", ...); never NULL. */
QUORVANE_API const char* quorvane_status_text(quorvane_status status);
/* After a call that returned QUORVANE_NOT_AN_ARCHIVE: the reason
   `quorvane -t` gives for the file in brackets ("" when it gives none);
   "" after any other. Valid until the thread's next call. */
QUORVANE_API const char* quorvane_last_reason(void);
/* After a call that returned QUORVANE_NOT_AN_ARCHIVE: nonzero when the
   header is sound and the directory is damaged; 0 after any other. */
QUORVANE_API int quorvane_last_damaged_directory(void);

/* Frees memory the library allocated for the caller; NULL is allowed. */
QUORVANE_API void quorvane_free(void* memory);

/* ---- Reading ---- */

QUORVANE_API quorvane_status quorvane_archive_open(const char* path, quorvane_names names,
                                                   quorvane_archive** archive);
/* An archive of `size` bytes that the caller reads with `read_at`; `user`
   is handed to every call of it and must stay valid until the archive
   and every stream of it are closed. */
QUORVANE_API quorvane_status quorvane_archive_open_source(uint64_t size,
                                                          quorvane_read_at_callback read_at,
                                                          void* user, quorvane_names names,
                                                          quorvane_archive** archive);
/* Closes *archive and sets it to NULL; NULL and a pointer to NULL are
   allowed. Streams opened from it stay usable. */
QUORVANE_API void quorvane_archive_close(quorvane_archive** archive);

QUORVANE_API quorvane_status quorvane_archive_method(const quorvane_archive* archive,
                                                     quorvane_method* method);
QUORVANE_API quorvane_status quorvane_archive_entry_count(const quorvane_archive* archive,
                                                          size_t* count);
/* ENTRY_NOT_FOUND for an index past the last. */
QUORVANE_API quorvane_status quorvane_archive_entry(const quorvane_archive* archive, size_t index,
                                                    quorvane_entry* entry);
/* The index of the last entry with these name bytes (the one whose file
   extracting leaves), or ENTRY_NOT_FOUND. */
QUORVANE_API quorvane_status quorvane_archive_find(const quorvane_archive* archive,
                                                   const char* name_bytes, size_t length,
                                                   size_t* index);

/* The entry's bytes in memory the library allocates: *data is freed with
   quorvane_free (for an empty entry it may be NULL). For DAMAGED_ENTRY,
   *data and *size hold every byte that could be recovered, to be freed
   too; for any other failure *data is NULL. */
QUORVANE_API quorvane_status quorvane_archive_read(const quorvane_archive* archive, size_t index,
                                                   uint8_t** data, size_t* size);
/* The entry's bytes into the caller's `out` of `capacity` bytes, which
   must hold the entry's size (BUFFER_TOO_SMALL otherwise, with nothing
   read). *written is how many it put there; for DAMAGED_ENTRY those are
   the bytes that could be recovered. */
QUORVANE_API quorvane_status quorvane_archive_read_into(const quorvane_archive* archive,
                                                        size_t index, void* out, size_t capacity,
                                                        size_t* written);

/* One entry's bytes, front to back, in pieces of the caller's size. */
QUORVANE_API quorvane_status quorvane_stream_open(const quorvane_archive* archive, size_t index,
                                                  quorvane_stream** stream);
/* Copies the next bytes, at most `capacity`, and their count into *got;
   0 at the end. Damaged data first gives every byte that can be
   recovered, then DAMAGED_ENTRY where the end would be. */
QUORVANE_API quorvane_status quorvane_stream_read(quorvane_stream* stream, void* out,
                                                  size_t capacity, size_t* got);
/* The bytes given so far. */
QUORVANE_API quorvane_status quorvane_stream_position(const quorvane_stream* stream,
                                                      uint64_t* position);
QUORVANE_API void quorvane_stream_close(quorvane_stream** stream);

/* ---- Extracting and testing ---- */

/* Every entry, no pattern, nothing kept or backed up, threads as the
   program chooses. */
QUORVANE_API quorvane_status quorvane_extract_options_new(quorvane_extract_options** options);
QUORVANE_API void quorvane_extract_options_free(quorvane_extract_options** options);
/* Patterns as -i and -x take them, matched against the place an entry is
   written to; no include means every entry. */
QUORVANE_API quorvane_status quorvane_extract_options_include(quorvane_extract_options* options,
                                                              const char* pattern);
QUORVANE_API quorvane_status quorvane_extract_options_exclude(quorvane_extract_options* options,
                                                              const char* pattern);
/* -n: anything at an entry's place stays. */
QUORVANE_API quorvane_status quorvane_extract_options_keep(quorvane_extract_options* options,
                                                           int keep);
/* --backup: a differing file is renamed NAME~ (or NAME~2~...) first. */
QUORVANE_API quorvane_status quorvane_extract_options_backup(quorvane_extract_options* options,
                                                             int backup);
/* Threads inflating ahead; 0: as the program chooses. */
QUORVANE_API quorvane_status quorvane_extract_options_threads(quorvane_extract_options* options,
                                                              unsigned threads);
/* Takes the entry at `index` whatever its name: once any entry is given
   so, only those are taken (the patterns still apply to them), in
   directory order. An index past the last makes the run ENTRY_NOT_FOUND. */
QUORVANE_API quorvane_status quorvane_extract_options_entry(quorvane_extract_options* options,
                                                            size_t index);
QUORVANE_API quorvane_status quorvane_extract_options_on_unmatched(
    quorvane_extract_options* options, quorvane_pattern_callback callback, void* user);

/* Extracts the entries into `folder` (NULL or "": the working folder),
   with the extractor's rules: no file outside the folder, a damaged entry
   never replaces what is there. Names become text by the quorvane_names
   the archive was opened with. `options` may be NULL (the defaults), as
   may `callback` and `summary`. Returns OK even when entries failed (the
   records and the summary say which); STOPPED when the callback stopped
   the run, every entry before having been done in full; OUT_OF_MEMORY
   when the run could not go on. */
QUORVANE_API quorvane_status quorvane_archive_extract(const quorvane_archive* archive,
                                                      const char* folder,
                                                      const quorvane_extract_options* options,
                                                      quorvane_entry_callback callback, void* user,
                                                      quorvane_extract_summary* summary);
/* The path extracting into `folder` (NULL or "": the working folder)
   writes the entry at `index` to, as this system names it, in *path,
   freed with quorvane_free. */
QUORVANE_API quorvane_status quorvane_archive_extracted_path(const quorvane_archive* archive,
                                                             size_t index, const char* folder,
                                                             char** path);
/* Reads and inflates the chosen entries, writing nothing (keep and backup
   mean nothing here). */
QUORVANE_API quorvane_status quorvane_archive_test(const quorvane_archive* archive,
                                                   const quorvane_extract_options* options,
                                                   quorvane_entry_callback callback, void* user,
                                                   quorvane_extract_summary* summary);

/* ---- Packing and writing ---- */

/* zlib at level 6, no base archive, UTF-8 names, threads as the program
   chooses. */
QUORVANE_API quorvane_status quorvane_pack_options_new(quorvane_pack_options** options);
QUORVANE_API void quorvane_pack_options_free(quorvane_pack_options** options);
QUORVANE_API quorvane_status quorvane_pack_options_method(quorvane_pack_options* options,
                                                          quorvane_method method);
/* zlib's level, 0 to 9 (BAD_ARGUMENT for any other). */
QUORVANE_API quorvane_status quorvane_pack_options_level(quorvane_pack_options* options, int level);
/* An old archive whose entries a file may take unchanged (--base); NULL
   or "" for none. */
QUORVANE_API quorvane_status quorvane_pack_options_base(quorvane_pack_options* options,
                                                        const char* base_path);
QUORVANE_API quorvane_status quorvane_pack_options_names(quorvane_pack_options* options,
                                                         quorvane_names names);
QUORVANE_API quorvane_status quorvane_pack_options_threads(quorvane_pack_options* options,
                                                           unsigned threads);
/* `callback` (NULL for none) is told each record as the run goes, and may
   stop it; quorvane_writer_open does not use it. */
QUORVANE_API quorvane_status quorvane_pack_options_on_entry(quorvane_pack_options* options,
                                                            quorvane_pack_entry_callback callback,
                                                            void* user);

/* Packs `folder` into the archive at `archive_path` as quorvane-pack
   does; the archive is replaced only once the new one is complete. Once
   it is, `callback` (may be NULL) is told each file's and folder's
   record, in the packer's order. Returns OK when the archive was written,
   even with files left out (the summary counts them); STOPPED when the
   options' entry callback stopped the run, nothing written. */
QUORVANE_API quorvane_status quorvane_pack(const char* archive_path, const char* folder,
                                           const quorvane_pack_options* options,
                                           quorvane_pack_callback callback, void* user,
                                           quorvane_pack_summary* summary);

/* Entries given one by one, compressed as quorvane-pack compresses files.
   The archive is written beside `path` and takes its place at
   quorvane_writer_finish; until then nothing at `path` changes. */
QUORVANE_API quorvane_status quorvane_writer_open(const char* path,
                                                  const quorvane_pack_options* options,
                                                  quorvane_writer** writer);
/* WRITE_REFUSED for a name the format cannot hold, an empty entry, an
   archive that would pass 4 GiB, or a writer finished or given up. After
   a FILE_ERROR the writer takes nothing more. */
QUORVANE_API quorvane_status quorvane_writer_add(quorvane_writer* writer, const char* name,
                                                 size_t name_length, const void* data, size_t size);
/* The entry's bytes come from `read`, in pieces of its choosing, memory
   staying bounded. When `read` fails (CALLBACK_FAILED) the entry is not
   added and the writer is given up, as by quorvane_writer_abandon. */
QUORVANE_API quorvane_status quorvane_writer_add_from(quorvane_writer* writer, const char* name,
                                                      size_t name_length,
                                                      quorvane_read_callback read, void* user);
QUORVANE_API quorvane_status quorvane_writer_add_folder(quorvane_writer* writer, const char* name,
                                                        size_t name_length);
/* Writes the directory and puts the archive at its path. */
QUORVANE_API quorvane_status quorvane_writer_finish(quorvane_writer* writer);
/* Gives an archive not finished up: what was written goes, nothing at
   the path changes, and every later call but quorvane_writer_free is
   refused. */
QUORVANE_API quorvane_status quorvane_writer_abandon(quorvane_writer* writer);
/* Frees *writer and sets it to NULL; a writer not finished is abandoned.
   NULL and a pointer to NULL are allowed. */
QUORVANE_API void quorvane_writer_free(quorvane_writer** writer);

/* ---- Comparing ---- */

/* Compares `folder` with the archive at `archive_path` as
   quorvane-pack --diff does, writing nothing. `callback` (may be NULL) is
   told every name of either, in the packer's order; *same (may be NULL)
   is nonzero when nothing was added, removed, changed or unknown (as
   --diff's exit 0). */
QUORVANE_API quorvane_status quorvane_diff(const char* archive_path, const char* folder,
                                           quorvane_names names, quorvane_diff_callback callback,
                                           void* user, int* same);

#ifdef __cplusplus
}
#endif

#endif /* QUORVANE_C_H_ */
