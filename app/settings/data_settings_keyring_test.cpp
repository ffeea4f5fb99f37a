// The data-settings commands against a real Secret Service (testing/with-keyring starts a
// private one) and the fake Databento API on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/settings/data_settings.h"
#include "app/settings/databento_key_entry.h"
#include "testing/fake_databento.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quandrel_lib::settings {
namespace {

namespace fs = std::filesystem;
using testing_support::ScriptedAnswer;
using testing_support::fake_databento::FakeDatabento;

constexpr const char* kKey = "db-Key7xQ";
constexpr const char* kFlagTrue = "{\n  \"databento_serves_opra\": true\n}";
constexpr const char* kFlagFalse = "{\n  \"databento_serves_opra\": false\n}";

std::string wire(const AppError& error) { return platform::json::to_text(to_wire(error)); }

class DataSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::credentials::remove(kDatabentoKeyEntry)); }

  std::string file() const { return testing_support::read_file_text(settings_.path()); }
  void put(const std::string& text) const {
    testing_support::write_file_text(settings_.path(), text);
  }
  std::optional<std::string> saved_key() const {
    return platform::credentials::read(kDatabentoKeyEntry).value();
  }
  std::expected<DataSettings, AppError> save(const std::string& key) {
    return save_databento_key(settings_, key, fake_.base_url());
  }

  testing_support::TempDir dir_;
  const Settings settings_{dir_.path() / "data" / "data-settings.json"};
  FakeDatabento fake_{kKey};
};

TEST_F(DataSettingsTest, ReportsWhatIsStored) {
  EXPECT_EQ(data_settings(settings_), (DataSettings{false, false}));
  EXPECT_FALSE(fs::exists(settings_.path()));

  put(R"({"databento_serves_opra":true})");  // a flag without a key is reported as it is
  EXPECT_EQ(data_settings(settings_), (DataSettings{false, true}));

  ASSERT_TRUE(platform::credentials::write(kDatabentoKeyEntry, kKey));
  EXPECT_EQ(data_settings(settings_), (DataSettings{true, true}));
  EXPECT_EQ(platform::json::to_text(*data_settings(settings_)),
            R"({"databento_key_set":true,"databento_serves_opra":true})");
}

TEST_F(DataSettingsTest, ASavedKeyIsTrimmedTestedAndKeptOnlyInTheCredentialStore) {
  const std::string typed = std::string(" \t") + kKey + "\n ";
  EXPECT_EQ(save(typed), (DataSettings{true, true}));
  EXPECT_EQ(saved_key(), kKey);
  EXPECT_EQ(file(), kFlagTrue);
  struct stat st {};
  ASSERT_EQ(::stat(settings_.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // One bare GET with the trimmed key; nothing the fake could not read.
  EXPECT_EQ(fake_.dataset_lists(), 1u);
  EXPECT_TRUE(fake_.problems().empty());
  const auto requests = fake_.server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/v0/metadata.list_datasets");
  EXPECT_EQ(settings_.read(), (Stored{kKey, true}));
}

TEST_F(DataSettingsTest, OpraCountsOnlyWhenListedExactly) {
  const std::vector<std::string> lists[] = {
      {},
      {"XNAS.ITCH", "GLBX.MDP3"},
      {"opra.pillar"},
      {" OPRA.PILLAR", "OPRA.PILLAR "},
  };
  for (const auto& list : lists) {
    fake_.set_datasets(list);
    EXPECT_EQ(save(kKey), (DataSettings{true, false})) << list.size();
    EXPECT_EQ(file(), kFlagFalse);
  }
  fake_.set_datasets({"XNAS.ITCH", "OPRA.PILLAR"});
  EXPECT_EQ(save(kKey), (DataSettings{true, true}));
}

TEST_F(DataSettingsTest, AFailedKeyTestStoresNothing) {
  ASSERT_EQ(save(kKey), (DataSettings{true, true}));
  const std::string before = file();

  const std::string url = fake_.base_url() + "/v0/metadata.list_datasets";
  const auto answer = [](std::uint16_t status, std::string body) {
    return ScriptedAnswer{.status = status, .body = std::move(body)};
  };
  const struct {
    ScriptedAnswer answer;
    AppError error;
  } cases[] = {
      {answer(200, R"({"datasets":["OPRA.PILLAR"]})"),
       databento::ParseError{"invalid type: map, expected a sequence at line 1 column 1"}},
      {answer(200, R"(["OPRA.PILLAR",7])"),
       databento::ParseError{"invalid type: integer `7`, expected a string at line 1 column 16"}},
      {answer(200, R"(["OPRA.PILLAR"] [])"),
       databento::ParseError{"trailing characters at line 1 column 17"}},
      {answer(200, ""), databento::ParseError{"EOF while parsing a value at line 1 column 0"}},
      {answer(403, R"({"detail":"No subscription."})"),
       databento::ApiError{403, "No subscription."}},
      {answer(502, "  Bad gateway\n"), databento::ApiError{502, "Bad gateway"}},
  };
  std::vector<std::string> texts;
  for (const auto& c : cases) {
    fake_.enqueue(c.answer);
    auto got = save(kKey);
    ASSERT_FALSE(got) << c.answer.body;
    EXPECT_EQ(wire(got.error()), wire(c.error)) << c.answer.body;
    texts.push_back(wire(got.error()));
  }

  // A wrong key, an address that does not answer, an address the key may not go to.
  auto wrong = save("db-wrong");
  EXPECT_EQ(wrong, std::unexpected(AppError(databento::ApiError{401, "Authentication failed."})));
  auto unreachable = save_databento_key(settings_, kKey, "http://127.0.0.1:1");
  ASSERT_FALSE(unreachable);
  const auto* vendor = unreachable.error().as<databento::DatabentoError>();
  ASSERT_NE(vendor, nullptr);
  ASSERT_TRUE(std::holds_alternative<databento::UnreachableError>(*vendor));
  EXPECT_EQ(std::get<databento::UnreachableError>(*vendor).url,
            "http://127.0.0.1:1/v0/metadata.list_datasets");
  auto plain = save_databento_key(settings_, kKey, "http://hist.databento.example");
  ASSERT_FALSE(plain);
  EXPECT_EQ(wire(plain.error()),
            R"({"detail":{"detail":"the Databento address http://hist.databento.example/v0/)"
            R"(metadata.list_datasets does not use https, and the API key is sent only over )"
            R"(https","error":"request"},"error":"databento"})");
  texts.insert(texts.end(), {wire(wrong.error()), wire(unreachable.error()), wire(plain.error())});

  EXPECT_EQ(saved_key(), kKey);
  EXPECT_EQ(file(), before);
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find("db-wrong"), std::string::npos) << text;
    EXPECT_EQ(text.find(kKey), std::string::npos) << text;
  }
  EXPECT_EQ(file().find(kKey), std::string::npos);
}

TEST_F(DataSettingsTest, ClearingForgetsTheKeyAndRewritesTheFile) {
  EXPECT_EQ(clear_databento_key(settings_), (DataSettings{false, false}));
  EXPECT_EQ(file(), kFlagFalse);

  ASSERT_EQ(save(kKey), (DataSettings{true, true}));
  EXPECT_EQ(clear_databento_key(settings_), (DataSettings{false, false}));
  EXPECT_EQ(saved_key(), std::nullopt);
  EXPECT_EQ(file(), kFlagFalse);
}

TEST_F(DataSettingsTest, AnOlderFilesKeyIsReadAndNeverWrittenAgain) {
  put(R"({"databento_key":"db-legacy","databento_serves_opra":true})");
  EXPECT_EQ(data_settings(settings_), (DataSettings{true, true}));
  EXPECT_EQ(settings_.read(), (Stored{"db-legacy", true}));  // what a load would use

  EXPECT_EQ(clear_databento_key(settings_), (DataSettings{false, false}));
  EXPECT_EQ(file(), kFlagFalse);
  EXPECT_EQ(settings_.read(), (Stored{std::nullopt, false}));
}

TEST_F(DataSettingsTest, TheFlagIsKeptOnlyWithAKey) {
  EXPECT_EQ(settings_.set_databento_key(std::nullopt, true), (Stored{std::nullopt, false}));
  EXPECT_EQ(settings_.set_databento_key(" \u3000 ", true), (Stored{std::nullopt, false}));
  EXPECT_EQ(file(), kFlagFalse);
  EXPECT_EQ(settings_.set_databento_key(" k ", true), (Stored{"k", true}));
}

TEST_F(DataSettingsTest, AMalformedFileStopsEveryCommand) {
  put("{} x");
  const SettingsError malformed = MalformedError{"trailing characters at line 1 column 4"};
  EXPECT_EQ(data_settings(settings_), std::unexpected(malformed));
  EXPECT_EQ(clear_databento_key(settings_), std::unexpected(malformed));
  EXPECT_EQ(save(kKey), std::unexpected(AppError(malformed)));  // after asking the vendor
  EXPECT_EQ(fake_.dataset_lists(), 1u);
  EXPECT_EQ(file(), "{} x");
  EXPECT_EQ(saved_key(), std::nullopt);
}

TEST_F(DataSettingsTest, AFailedFileWriteAfterTheStoreIsIo) {
  put(R"({"databento_serves_opra":false})");
  fs::create_directory(settings_.path().parent_path() / "data-settings.saving");
  EXPECT_EQ(save(kKey),
            std::unexpected(AppError(SettingsError(IoError{"File exists (os error 17)"}))));
  // The credential store already holds the new key; the file keeps its earlier flag.
  EXPECT_EQ(saved_key(), kKey);
  EXPECT_EQ(file(), R"({"databento_serves_opra":false})");
}

}  // namespace
}  // namespace quandrel_lib::settings
