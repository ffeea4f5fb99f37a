// A throw-away minisign key pair for tests and benchmarks that sign update packages:
// made with Debian's minisign (without a password) in a temporary folder, removed with
// it. Signing runs minisign too, so our verifier is checked against the real signer.
//
// generate() and sign() fail with minisign's own text (or that it is missing: the
// package is listed in scripts/packages/updater.txt). Thread safety: none needed; one
// test uses one key.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "testing/temp_dir.h"

namespace testing_support {

enum class MinisignForm {
  Prehashed,  // "ED": BLAKE2b-512 of the file signed, minisign's default
  Legacy,     // "Ed": the whole file signed (minisign -l)
};

class MinisignKey {
 public:
  static std::expected<MinisignKey, std::string> generate();

  // The base64 text of the whole public-key file, as the updater's configuration holds it.
  const std::string& public_key_base64() const { return public_key_base64_; }
  // The public-key file's path and the secret key's path.
  std::filesystem::path public_key_file() const { return dir_->path() / "key.pub"; }
  std::filesystem::path secret_key_file() const { return dir_->path() / "key.key"; }

  // The text of the .minisig of `file` with the trusted comment `trusted_comment`.
  std::expected<std::string, std::string> sign(const std::filesystem::path& file,
                                               const std::string& trusted_comment,
                                               MinisignForm form = MinisignForm::Prehashed) const;

 private:
  explicit MinisignKey(std::unique_ptr<TempDir> dir) : dir_(std::move(dir)) {}

  std::unique_ptr<TempDir> dir_;
  std::string public_key_base64_;
};

}  // namespace testing_support
