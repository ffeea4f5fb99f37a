// Whole files as text, for tests that check what the program wrote or plant what it reads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace testing_support {

// The file's bytes; empty when it cannot be read.
std::string read_file_text(const std::filesystem::path& path);

// Replaces the file with `text` byte for byte, creating missing parent folders.
void write_file_text(const std::filesystem::path& path, const std::string& text);

// Replaces the file with `bytes` zero bytes that take no room on the disk (a sparse file),
// for tests of files far larger than a reader may hold.
void write_sparse_file(const std::filesystem::path& path, std::uintmax_t bytes);

// Overwrites the bytes of the file from `offset` on with `bytes`, the rest left as it is.
void overwrite_file_bytes(const std::filesystem::path& path, std::size_t offset,
                          const std::string& bytes);

// Makes a day file's rows unreadable while its footer still reads: the start of its first
// column chunk overwritten, the footer at the file's end untouched.
void damage_day_rows(const std::filesystem::path& path);

// Sets the modification time of what is at `path` (a link itself, not what it leads to)
// `age` into the past; false when it cannot be set.
bool set_age(const std::filesystem::path& path, std::chrono::seconds age);

}  // namespace testing_support
