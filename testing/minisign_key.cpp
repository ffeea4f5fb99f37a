/*
 * Makes a minisign key pair by running the minisign program into a temporary folder owned by the
 * key, and signs by running it again with that secret key; results are read back from the files
 * minisign wrote.
 */
#include "testing/minisign_key.h"

#include <fstream>
#include <iterator>

#include "platform/base64/base64.h"
#include "testing/run_program.h"

namespace testing_support {

namespace {

// A file that cannot be opened reads as empty text, so a missing output file gives an empty
// result, not an error.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::expected<MinisignKey, std::string> MinisignKey::generate() {
  MinisignKey key(std::make_unique<TempDir>());
  // -W leaves the secret key without a password, so later signing needs no input; run_program
  // gives the child an empty standard input.
  auto made = run_program({"minisign", "-G", "-W", "-p", key.public_key_file().string(), "-s",
                           key.secret_key_file().string()});
  if (!made) return std::unexpected(made.error());
  key.public_key_base64_ = platform::base64::encode(read_file(key.public_key_file()));
  return key;
}

std::expected<std::string, std::string> MinisignKey::sign(const std::filesystem::path& file,
                                                          const std::string& trusted_comment,
                                                          MinisignForm form) const {
  // Every signature goes to the same file in the key's folder, so each call overwrites the
  // previous one's output.
  const std::filesystem::path signature = dir_->path() / "last.minisig";
  std::vector<std::string> argv = {"minisign", "-S",           "-s", secret_key_file().string(),
                                   "-m",       file.string(),  "-x", signature.string(),
                                   "-t",       trusted_comment};
  if (form == MinisignForm::Legacy) argv.push_back("-l");
  auto signed_ = run_program(argv);
  if (!signed_) return std::unexpected(signed_.error());
  return read_file(signature);
}

}  // namespace testing_support
