// Verifying the signature of a 50 MB update package (reading it, its BLAKE2b-512 digest
// and the two Ed25519 checks of its minisign signature), beside `b2sum` of the same file,
// which reads it and computes the same digest: the check should cost little more than
// the digest alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

#include "platform/updater/minisign.h"
#include "testing/minisign_key.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

// The package size, also used to report the bytes processed by both benchmarks.
constexpr std::size_t kPackageBytes = 50'000'000;
constexpr const char* kComment = "quandrel 1.0.7 linux-x86_64";

// Built once and shared by both benchmarks: the random package on disk, its public key and its
// parsed signature, or the text of the first failure in `error`.
struct Package {
  testing_support::TempDir dir;
  // Depends on `dir` being declared, and so built, before it.
  std::filesystem::path file = dir.path() / "quandrel-1.0.7-linux-x86_64";
  std::optional<platform::updater::PublicKey> key;
  std::optional<platform::updater::Signature> signature;
  std::string error;

  Package() {
    std::vector<char> bytes(kPackageBytes);
    // The fixed seed gives the same bytes on every run; 50,000,000 is a multiple of 8, so
    // 6,250,000 words fill the buffer.
    std::mt19937_64 generator(7);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      const std::uint64_t v = generator();
      std::memcpy(bytes.data() + i, &v, 8);
    }
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    auto minisign = testing_support::MinisignKey::generate();
    if (!minisign) {
      error = minisign.error();
      return;
    }
    auto text = minisign->sign(file, kComment);
    auto public_key = platform::updater::parse_public_key(minisign->public_key_base64());
    // A signing failure is passed on as the parse result, so the single check below reports either
    // failure.
    auto read = text ? platform::updater::parse_signature(*text) : std::unexpected(text.error());
    if (!public_key || !read) {
      error = !public_key ? public_key.error() : read.error();
      return;
    }
    key = *public_key;
    signature = *read;
  }
};

// A function-local static, built on the first call from either benchmark, so the 50 MB file is
// written only once.
Package& package() {
  static Package instance;
  return instance;
}

void BM_UpdateVerify(benchmark::State& state) {
  Package& p = package();
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  // The 1 MiB buffer is allocated outside the timed loop.
  std::vector<std::byte> buffer(1 << 20);
  for (auto _ : state) {
    // Each iteration reads the whole file again, so the measured time covers reading as well as
    // hashing, as b2sum's does.
    const int fd = ::open(p.file.c_str(), O_RDONLY | O_CLOEXEC);
    platform::updater::PackageHasher hasher;
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
      hasher.update(std::span(buffer).first(static_cast<std::size_t>(n)));
    ::close(fd);
    auto verified =
        platform::updater::verify_package(*p.key, *p.signature, hasher.finish(), kComment);
    if (!verified) {
      state.SkipWithError(verified.error().c_str());
      return;
    }
  }
  // For example, 20 iterations report 1,000,000,000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}
// Wall time rather than CPU time, because the b2sum anchor spends its time in a child process.
BENCHMARK(BM_UpdateVerify)
    ->Name("host/update_verify/50MB")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_B2sumAnchor(benchmark::State& state) {
  Package& p = package();
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  for (auto _ : state) {
    // Each iteration starts a new b2sum process, so the anchor includes the cost of starting it.
    auto digest = testing_support::run_program({"b2sum", p.file.string()});
    if (!digest) {
      state.SkipWithError(digest.error().c_str());
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}
BENCHMARK(BM_B2sumAnchor)
    ->Name("host/update_verify/50MB/b2sum_anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
