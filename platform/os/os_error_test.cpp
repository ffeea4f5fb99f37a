/*
 * Checks the exact texts error_text gives for common numbers, under the environment's locale, and
 * for a number the system does not know, whose text carries the number twice.
 */
#include "platform/os/os_error.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <clocale>

namespace platform::os {
namespace {

TEST(OsError, DescriptionThenNumber) {
  EXPECT_EQ(error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(error_text(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(error_text(ENOSPC), "No space left on device (os error 28)");
}

TEST(OsError, EnglishWhateverTheLocale) {
  const char* before = std::setlocale(LC_ALL, nullptr);
  // The name is copied because the next setlocale call may overwrite the string the pointer refers
  // to.
  std::string saved = before != nullptr ? before : "C";
  std::setlocale(LC_ALL, "");  // whatever the environment says
  EXPECT_EQ(error_text(ENOENT), "No such file or directory (os error 2)");
  // Restores the saved locale so that the other tests in the process run under it again.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(OsError, UnknownNumberStillNamesIt) {
  EXPECT_EQ(error_text(99999), "Unknown error 99999 (os error 99999)");
}

}  // namespace
}  // namespace platform::os
