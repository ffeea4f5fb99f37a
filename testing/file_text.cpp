#include "testing/file_text.h"

#include <fstream>
#include <sstream>

namespace testing_support {

std::string read_file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file_text(const std::filesystem::path& path, const std::string& text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void write_sparse_file(const std::filesystem::path& path, std::uintmax_t bytes) {
  write_file_text(path, "");
  std::filesystem::resize_file(path, bytes);
}

}  // namespace testing_support
