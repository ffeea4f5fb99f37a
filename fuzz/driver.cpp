/*
 * Runs fuzz_one either in AFL++'s persistent loop or over files named on the command line, and
 * gives check its abort-on-failure behaviour. check is the only exit that counts as a finding.
 * replay walks each argument into a list of files and feeds each file's whole contents to
 * replay_file, which calls fuzz_one. It returns 1 at the first path it cannot list or read.
 */
#include "fuzz/driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#ifdef __AFL_FUZZ_TESTCASE_LEN
#include <unistd.h>  // AFL++'s persistent-mode macros call read()

// Declares the shared test-case buffer that main later reads through __AFL_FUZZ_TESTCASE_BUF.
__AFL_FUZZ_INIT();
#endif

namespace fuzz {

void check(bool holds, std::string_view promise) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: broken promise: %.*s\n", static_cast<int>(promise.size()),
               promise.data());
  // abort rather than exit, so that AFL++ and the replay's test runner both see a crash, not a
  // normal failure status.
  std::abort();
}

namespace {

bool replay_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fuzz: cannot read %s\n", path.c_str());
    return false;
  }
  // The whole file, read at once; an empty file still reaches fuzz_one, as an empty span.
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  fuzz_one({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return true;
}

// Replays every argument; answers the process's exit status.
int replay(int argc, char** argv) {
  std::size_t inputs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg = argv[i];
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
      // A folder's listing order is unspecified, so the files are sorted by path to make a replay
      // run in the same order every time.
      std::ranges::sort(files);
    } else {
      files.push_back(arg);
    }
    if (ec) {
      std::fprintf(stderr, "fuzz: cannot list %s: %s\n", arg.c_str(), ec.message().c_str());
      return 1;
    }
    for (const auto& file : files) {
      // The first unreadable file ends the whole replay with status 1; later files and arguments
      // are not replayed.
      if (!replay_file(file)) return 1;
      ++inputs;
    }
  }
  std::printf("fuzz: %zu inputs replayed\n", inputs);
  return 0;
}

}  // namespace
}  // namespace fuzz

int main(int argc, char** argv) {
#ifdef __AFL_FUZZ_TESTCASE_LEN
  if (argc == 1) {
    __AFL_INIT();
    // The buffer's address is taken once; each turn of the loop refills it with the next input.
    const unsigned char* buffer = __AFL_FUZZ_TESTCASE_BUF;
    // One process runs up to 100000 inputs before AFL++ restarts it.
    while (__AFL_LOOP(100000)) {
      const auto n = static_cast<std::size_t>(__AFL_FUZZ_TESTCASE_LEN);
      // A copy of exactly the input's size, so that the sanitizer sees a read past its end.
      const std::vector<std::uint8_t> input(buffer, buffer + n);
      fuzz::fuzz_one(input);
    }
    return 0;
  }
#endif
  // A build without AFL++ has nothing to do without arguments; status 2 tells a usage error apart
  // from a failed replay (1).
  if (argc == 1) {
    std::fprintf(stderr, "usage: %s <file or folder>...\n", argv[0]);
    return 2;
  }
  return fuzz::replay(argc, argv);
}
