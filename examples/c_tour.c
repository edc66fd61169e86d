/* The C interface end to end, as a C99 program sees it: lists an archive,
   reads one entry, extracts it all into FOLDER/out, packs that folder into
   FOLDER/repacked.pak, compares the two, and writes FOLDER/written.pak
   entry by entry.
     c_tour ARCHIVE FOLDER
   Built against the installed library:
     cc -std=c99 c_tour.c $(pkg-config --cflags --libs quorvane) */
#include <quorvane.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Says what failed and ends the program. */
static void Check(quorvane_status status, const char* what) {
  /* Returns only on success, so the code after a Check may use what the call has filled in. On
     failure the program exits with 1 and leaves open handles to the end of the process. */
  if (status == QUORVANE_OK) return;
  fprintf(stderr, "%s: %s (%s)\n", what, quorvane_status_text(status), quorvane_last_message());
  exit(1);
}

static int PrintRecord(void* user, const quorvane_entry_record* record) {
  (void)user;
  /* The name is printed by its length, not up to a NUL; the cast is needed because printf takes
     the precision of "%.*s" as an int. */
  printf("  %.*s: %s\n", (int)record->name_bytes_length, record->name_bytes, record->text);
  return 0;
}

static void PrintPacked(void* user, const quorvane_pack_record* record) {
  (void)user;
  printf("  %.*s %s\n", (int)record->name_length, record->name, record->text);
}

static void PrintRow(void* user, const quorvane_diff_row* row) {
  (void)user;
  printf("  %.*s %s\n", (int)row->name_length, row->name, row->text);
}

/* FOLDER/NAME into `path`, which has room for 4096 bytes. */
static void Join(char* path, const char* folder, const char* name) {
  /* The 2 stands for the "/" and the closing NUL: a folder of 4000 characters and a name of 94
     just fit, a name of 95 is refused. The sprintf below has no bound of its own and relies on
     this. */
  if (strlen(folder) + strlen(name) + 2 > 4096) {
    fprintf(stderr, "%s: too long a path\n", folder);
    exit(1);
  }
  sprintf(path, "%s/%s", folder, name);
}

/* Gives "one two three" in pieces of 3 bytes. */
static int ReadCounted(void* user, void* out, size_t capacity, size_t* got) {
  static const char text[] = "one two three";
  size_t* position = (size_t*)user;
  /* The text has 13 bytes without its NUL, so the calls give 3, 3, 3, 3 and 1 bytes, then 0 once
     the position reaches 13. The position belongs to the caller and carries over between calls. */
  size_t left = sizeof text - 1 - *position;
  *got = left < 3 ? left : 3;
  /* The buffer may be smaller than a piece; the rest is then given by the next call. */
  if (*got > capacity) *got = capacity;
  memcpy(out, text + *position, *got);
  *position += *got;
  return 0;
}

int main(int argc, char** argv) {
  quorvane_archive* archive = NULL;
  quorvane_method method;
  size_t count = 0;
  size_t i;
  size_t index = 0;
  uint8_t* data = NULL;
  size_t size = 0;
  char path[4096];
  char out[4096];
  quorvane_extract_summary summary;
  quorvane_pack_summary packed;
  int same = 0;
  quorvane_writer* writer = NULL;
  size_t position = 0;

  if (argc != 3) {
    fprintf(stderr, "usage: c_tour ARCHIVE FOLDER\n");
    return 2;
  }
  printf("quorvane %s\n", quorvane_version());
  Check(quorvane_archive_open(argv[1], QUORVANE_NAMES_UTF8, &archive), argv[1]);
  Check(quorvane_archive_method(archive, &method), "method");
  Check(quorvane_archive_entry_count(archive, &count), "entries");
  printf("%s archive, %lu entries\n", method == QUORVANE_METHOD_ZLIB ? "zlib" : "store",
         (unsigned long)count);
  for (i = 0; i < count; ++i) {
    quorvane_entry entry;
    Check(quorvane_archive_entry(archive, i, &entry), "entry");
    printf("%10lu %s%s\n", (unsigned long)entry.size, entry.name,
           entry.is_folder ? " (folder)" : "");
  }

  /* The archive must hold a readme.txt: without it the tour ends here. The same entry, once
     extracted, is used again at the end. */
  Check(quorvane_archive_find(archive, "readme.txt", QUORVANE_NUL_TERMINATED, &index), "find");
  Check(quorvane_archive_read(archive, index, &data, &size), "read");
  /* The data is bytes with a size, not a C string, hence the precision. */
  printf("readme.txt: %.*s", (int)size, (const char*)data);
  /* The buffer came from the library, so it goes back through the library's own function rather
     than free(). */
  quorvane_free(data);

  /* `out` keeps this folder to the end, as it is packed, compared and searched for readme.txt
     below, while `path` is overwritten for each new archive. */
  Join(out, argv[2], "out");
  printf("extracting:\n");
  Check(quorvane_archive_extract(archive, out, NULL, PrintRecord, NULL, &summary), "extract");
  printf("%lu entries, %lu not whole\n", (unsigned long)summary.entries,
         (unsigned long)summary.incomplete);
  /* The same variable takes the handle of written.pak later, so this one must be closed first. */
  quorvane_archive_close(&archive);

  Join(path, argv[2], "repacked.pak");
  printf("packing:\n");
  Check(quorvane_pack(path, out, NULL, PrintPacked, NULL, &packed), "pack");
  /* Whether the two sides match comes back in `same`, apart from the status, and is read only
     after Check has let the call through. */
  Check(quorvane_diff(path, out, QUORVANE_NAMES_UTF8, PrintRow, NULL, &same), "diff");
  printf("the same: %s\n", same ? "yes" : "no");

  Join(path, argv[2], "written.pak");
  Check(quorvane_writer_open(path, NULL, &writer), "writer");
  /* 6 counts the five letters and the line feed, without the NUL. */
  Check(quorvane_writer_add(writer, "hello.txt", QUORVANE_NUL_TERMINATED, "hello\n", 6), "add");
  /* `position` must still be 0 here and must outlive the call, since ReadCounted moves it on. */
  Check(quorvane_writer_add_from(writer, "counted.txt", QUORVANE_NUL_TERMINATED, ReadCounted,
                                 &position),
        "add_from");
  Check(quorvane_writer_add_folder(writer, "empty", QUORVANE_NUL_TERMINATED), "add_folder");
  /* The archive is finished and the writer freed before the same path is opened for reading. */
  Check(quorvane_writer_finish(writer), "finish");
  quorvane_writer_free(&writer);
  Check(quorvane_archive_open(path, QUORVANE_NAMES_UTF8, &archive), path);
  Check(quorvane_archive_entry_count(archive, &count), "entries");
  printf("written: %lu entries\n", (unsigned long)count);
  Check(quorvane_archive_test(archive, NULL, PrintRecord, NULL, &summary), "test");
  quorvane_archive_close(&archive);

  Join(path, out, "readme.txt");
  /* A text file is expected to be refused, so the status is printed instead of going through
     Check, which would end the program with 1. */
  printf("readme.txt as an archive: %s\n",
         quorvane_status_text(quorvane_archive_open(path, QUORVANE_NAMES_UTF8, &archive)));
  return 0;
}
