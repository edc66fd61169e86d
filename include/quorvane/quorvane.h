// The quorvane library: reading, extracting, writing and comparing the PAK
// archives of Dolmrath. Every header the library offers is in this folder.
#ifndef QUORVANE_QUORVANE_H_
#define QUORVANE_QUORVANE_H_

#include "quorvane/archive.h"
#include "quorvane/errors.h"
#include "quorvane/export.h"
#include "quorvane/extract_report.h"
#include "quorvane/pack.h"

#endif  // QUORVANE_QUORVANE_H_
