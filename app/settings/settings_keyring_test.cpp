// Runs against a real Secret Service (testing/with-keyring starts a private one).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>

#include "app/settings/databento_key_entry.h"
#include "app/settings/settings.h"
#include "platform/os/file_lock.h"
#include "testing/temp_dir.h"

namespace quandrel_lib::settings {
namespace {

class SettingsRead : public ::testing::Test {
 protected:
  // Deletes the key entry before each test so that a key left by an earlier test, such as the one
  // written in CredentialStoreKeyWinsOverTheFilesKey, cannot win over a file's key; ASSERT stops
  // the test if the store fails.
  void SetUp() override { ASSERT_TRUE(platform::credentials::remove(kDatabentoKeyEntry)); }

  void write_file(const std::string& text) {
    // The default open mode truncates, so each case replaces the previous text instead of adding
    // to it.
    std::ofstream(dir_.path() / "data-settings.json", std::ios::binary) << text;
  }
  std::expected<Stored, SettingsError> read() const {
    // A new handle per read costs nothing, since a Settings handle caches nothing and reads the
    // file and the store each time.
    return Settings(dir_.path() / "data-settings.json").read();
  }

  testing_support::TempDir dir_;
};

TEST_F(SettingsRead, NothingStoredGivesTheDefaults) {
  EXPECT_EQ(read(), (Stored{std::nullopt, false}));
}

// The read does not trim: " db-old " comes back with its spaces, because trimming happens only
// when a key is set. Array elements that are left out take their defaults.
TEST_F(SettingsRead, FileForms) {
  struct Case {
    const char* text;
    Stored stored;
  } cases[] = {
      {"{}", {std::nullopt, false}},
      {"[]", {std::nullopt, false}},
      {"\n{\n  \"databento_serves_opra\": true\n}\n", {std::nullopt, true}},
      {R"({"databento_key":null,"databento_serves_opra":false,"other":[1,{}]})",
       {std::nullopt, false}},
      {R"({"databento_key":" db-old ","databento_serves_opra":true})", {" db-old ", true}},
      {R"(["db-old"])", {"db-old", false}},
      {R"([null,true])", {std::nullopt, true}},
  };
  for (const auto& c : cases) {
    write_file(c.text);
    EXPECT_EQ(read(), c.stored) << c.text;
  }
}

TEST_F(SettingsRead, MalformedFilesNameTheFault) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n", "EOF while parsing a value at line 2 column 0"},
      {R"({"databento_serves_opra":true,"databento_serves_opra":false})",
       "duplicate field `databento_serves_opra` at line 1 column 54"},
      {R"({"databento_serves_opra":"yes"})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 30"},
      {R"({"databento_serves_opra":null})",
       "invalid type: null, expected a boolean at line 1 column 29"},
      {R"(["k",true,1])", "trailing characters at line 1 column 11"},
      {R"({} x)", "trailing characters at line 1 column 4"},
      {"7", "invalid type: integer `7`, expected struct Stored at line 1 column 1"},
  };
  for (const auto& c : cases) {
    write_file(c.text);
    auto got = read();
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error(), SettingsError(MalformedError{c.message})) << c.text;
  }
}

TEST_F(SettingsRead, UnreadableFileIsIo) {
  // A directory at the file's path fails the read with an OS error other than not-found, so the
  // result is "io" and not the defaults.
  std::filesystem::create_directory(dir_.path() / "data-settings.json");
  auto got = read();
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), SettingsError(IoError{"Is a directory (os error 21)"}));
}

TEST_F(SettingsRead, CredentialStoreKeyWinsOverTheFilesKey) {
  write_file(R"({"databento_key":"db-from-file","databento_serves_opra":true})");
  ASSERT_TRUE(platform::credentials::write(kDatabentoKeyEntry, "db-from-store"));
  EXPECT_EQ(read(), (Stored{"db-from-store", true}));

  // Once the file is gone, the store's key remains but the flag falls back to false, because the
  // flag lives only in the file.
  std::filesystem::remove(dir_.path() / "data-settings.json");
  EXPECT_EQ(read(), (Stored{"db-from-store", false}));
}

// Another process changing the file holds data-settings.lock (taken here through an open
// of its own, which excludes like another process's): a store waits for it to let go.
TEST_F(SettingsRead, AStoreWaitsWhileAnotherChangeHoldsTheFile) {
  const Settings settings(dir_.path() / "data-settings.json");
  // IfHeld::fail makes this take return at once instead of waiting; the test then holds the lock.
  auto other =
      platform::os::FileLock::take(dir_.path() / "data-settings.lock", platform::os::IfHeld::fail);
  ASSERT_TRUE(other);
  auto stored =
      std::async(std::launch::async, [&] { return settings.set_databento_key({}, false); });
  // The 300 ms timeout shows the store is blocked on the lock; the missing file shows that step 3
  // has not run.
  EXPECT_EQ(stored.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_FALSE(std::filesystem::exists(settings.path()));
  // Assigning the error value destroys the held FileLock, which releases data-settings.lock.
  other = std::unexpected(0);  // let go
  // With no key, the store deletes the entry and writes the flag as false, so it returns the
  // defaults and leaves a file behind.
  EXPECT_EQ(stored.get(), (Stored{std::nullopt, false}));
  EXPECT_TRUE(std::filesystem::exists(settings.path()));
}

}  // namespace
}  // namespace quandrel_lib::settings
