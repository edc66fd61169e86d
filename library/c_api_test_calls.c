/* Calls a C program may make and C++ cannot write: enum arguments that
   hold no value of their enum, which C lets through as the ints they are.
   The C interface's test (c_api_test.cc) makes them through these. */
#include "library/c_api_test_calls.h"

const char* StatusTextOfNoStatus(void) { return quorvane_status_text((quorvane_status)99); }

quorvane_status OpenWithNoNames(const char* path, quorvane_archive** archive) {
  return quorvane_archive_open(path, (quorvane_names)7, archive);
}

quorvane_status OpenSourceWithNoNames(quorvane_read_at_callback read_at,
                                      quorvane_archive** archive) {
  return quorvane_archive_open_source(10, read_at, NULL, (quorvane_names)7, archive);
}

quorvane_status SetNoMethod(quorvane_pack_options* options) {
  return quorvane_pack_options_method(options, (quorvane_method)2);
}

quorvane_status SetNoNames(quorvane_pack_options* options) {
  return quorvane_pack_options_names(options, (quorvane_names)-1);
}

quorvane_status DiffWithNoNames(const char* archive_path, const char* folder) {
  return quorvane_diff(archive_path, folder, (quorvane_names)7, NULL, NULL, NULL);
}
