/*
 * Compares the whole report text for a range error and for running out of memory.
 */
#include "extractor/failure_report.h"

#include <gtest/gtest.h>

namespace extractor {
namespace {

TEST(FailureReportTest, ClassModuleAddressAndMessage) {
  // Four digits are padded with zeros to eight.
  EXPECT_EQ(FailureReport(platform::FaultKind::kRangeError, "quorvane", 0x6A45),
            "Exception ERangeError in module quorvane at 00006A45.\r\nRange check error.\r\n\r\n");
  // Ten digits exceed the minimum width and all stay.
  EXPECT_EQ(
      FailureReport(platform::FaultKind::kOutOfMemory, "quorvane.exe", 0x1234ABCDEFu),
      "Exception EOutOfMemory in module quorvane.exe at 1234ABCDEF.\r\nOut of memory.\r\n\r\n");
}

}  // namespace
}  // namespace extractor
