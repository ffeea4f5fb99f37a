/*
 * Checks rename_into_place on real files in a temporary directory: that a target is replaced, that
 * a missing directory fails at once, and that a directory in the way is retried through every
 * pause.
 */
#include "store/day/rename_into_place.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/temp_dir.h"

namespace store::day {
namespace {

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(RenameIntoPlace, ReplacesTheTarget) {
  testing_support::TempDir dir;
  write_file(dir.path() / "a.writing", "new");
  write_file(dir.path() / "a.parquet", "old");
  ASSERT_TRUE(rename_into_place(dir.path() / "a.writing", dir.path() / "a.parquet"));
  EXPECT_EQ(read_file(dir.path() / "a.parquet"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.writing"));
}

TEST(RenameIntoPlace, MissingDirectoryFailsAtOnce) {
  testing_support::TempDir dir;
  write_file(dir.path() / "a.writing", "new");
  const auto start = std::chrono::steady_clock::now();
  auto result = rename_into_place(dir.path() / "a.writing", dir.path() / "nowhere" / "a.parquet");
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), ENOENT);
  // Under 50 ms shows that not even the first pause was taken.
  EXPECT_LT(waited, std::chrono::milliseconds(50));  // no pause was taken
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "a.writing"));
}

TEST(RenameIntoPlace, OtherFailuresAreTriedFiveTimes) {
  testing_support::TempDir dir;
  write_file(dir.path() / "a.writing", "new");
  // Renaming a file onto a directory fails with EISDIR, which is not ENOENT, so every attempt is
  // made and each fails the same way.
  std::filesystem::create_directory(dir.path() / "a.parquet");
  write_file(dir.path() / "a.parquet" / "inside", "x");  // a non-empty directory in the way
  const auto start = std::chrono::steady_clock::now();
  auto result = rename_into_place(dir.path() / "a.writing", dir.path() / "a.parquet");
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), EISDIR);
  // 50 + 100 + 150 + 200 ms is the least the four pauses can take.
  EXPECT_GE(waited, std::chrono::milliseconds(500));  // all four pauses were taken
  // A failed rename leaves the source file and its content where they were.
  EXPECT_EQ(read_file(dir.path() / "a.writing"), "new");
}

}  // namespace
}  // namespace store::day
