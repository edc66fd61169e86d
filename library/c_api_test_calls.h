/* Calls with enum arguments out of their enum's range, made in C
   (c_api_test_calls.c). */
#ifndef QUORVANE_LIBRARY_C_API_TEST_CALLS_H_
#define QUORVANE_LIBRARY_C_API_TEST_CALLS_H_

#include "quorvane.h"

#ifdef __cplusplus
extern "C" {
#endif

const char* StatusTextOfNoStatus(void);
quorvane_status OpenWithNoNames(const char* path, quorvane_archive** archive);
quorvane_status OpenSourceWithNoNames(quorvane_read_at_callback read_at,
                                      quorvane_archive** archive);
quorvane_status SetNoMethod(quorvane_pack_options* options);
quorvane_status SetNoNames(quorvane_pack_options* options);
quorvane_status DiffWithNoNames(const char* archive_path, const char* folder);

#ifdef __cplusplus
}
#endif

#endif /* QUORVANE_LIBRARY_C_API_TEST_CALLS_H_ */
