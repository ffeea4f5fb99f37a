// The strategy library's handle: where strategies.json lives. It caches nothing; the
// library's commands read and write the file through it.
#pragma once

#include <filesystem>
#include <utility>

namespace quandrel_lib::library {

class Library {
 public:
  // `path` is the strategies.json file (which need not exist).
  explicit Library(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace quandrel_lib::library
