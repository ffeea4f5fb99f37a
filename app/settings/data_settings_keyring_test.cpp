// The data-settings commands through the handler, against a real Secret Service
// (testing/with-keyring starts a private one) and the fake Databento API on 127.0.0.1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/commands/handler.h"
#include "app/settings/databento_key_entry.h"
#include "platform/json/json.h"
#include "testing/fake_databento.h"
#include "testing/file_text.h"
#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace quandrel_lib::settings {
namespace {

namespace fs = std::filesystem;
using testing_support::IpcAnswer;
using testing_support::ScriptedAnswer;
using testing_support::fake_databento::FakeDatabento;

// The key the fake vendor is built to accept; "db-wrong" and a blank key get 401 below.
constexpr const char* kKey = "db-Key7xQ";
// The exact pretty text Settings writes; files are compared byte for byte, indentation included.
constexpr const char* kFlagTrue = "{\n  \"databento_serves_opra\": true\n}";
constexpr const char* kFlagFalse = "{\n  \"databento_serves_opra\": false\n}";

// Builds a resolved answer with the fields in the order the handler emits them, since answers are
// compared as text.
IpcAnswer answered(bool key_set, bool serves_opra) {
  return {true, std::string("{\"databento_key_set\":") + (key_set ? "true" : "false") +
                    ",\"databento_serves_opra\":" + (serves_opra ? "true" : "false") + "}"};
}
IpcAnswer rejected(std::string json) { return {false, std::move(json)}; }

// The "key" argument as the page sends it.
std::string key_argument(const std::string& key) {
  // to_text quotes and escapes the key, so white space and newlines in a test key arrive
  // unchanged.
  return "{\"key\":" + platform::json::to_text(key) + "}";
}

// Members build in declaration order: the file path needs dir_, and the handler needs state_,
// dialog_ and the fake's address.
class DataSettingsTest : public ::testing::Test {
 protected:
  // The private Secret Service lives for the whole run, so each case first removes a key an
  // earlier case saved.
  void SetUp() override { ASSERT_TRUE(platform::credentials::remove(kDatabentoKeyEntry)); }

  std::string file() const { return testing_support::read_file_text(path_); }
  void put(const std::string& text) const { testing_support::write_file_text(path_, text); }
  std::optional<std::string> saved_key() const {
    return platform::credentials::read(kDatabentoKeyEntry).value();
  }
  IpcAnswer save(const std::string& key) {
    return host_.call("save_databento_key", key_argument(key));
  }

  testing_support::TempDir dir_;
  const fs::path path_ = dir_.path() / "data-settings.json";
  FakeDatabento fake_{kKey};
  AppState state_{dir_.path()};
  testing_support::ScriptedSaveDialog dialog_;
  Handler handler_{state_, dialog_, VendorAddresses{.databento = {.base_url = fake_.base_url()}}};
  testing_support::TestHost host_{[this](platform::ipc::Request& r) { return handler_.handle(r); }};
};

TEST_F(DataSettingsTest, ReportsWhatIsStored) {
  EXPECT_EQ(host_.call("data_settings"), answered(false, false));
  EXPECT_FALSE(fs::exists(path_));

  put(R"({"databento_serves_opra":true})");  // a flag without a key is reported as it is
  EXPECT_EQ(host_.call("data_settings"), answered(false, true));

  ASSERT_TRUE(platform::credentials::write(kDatabentoKeyEntry, kKey));
  EXPECT_EQ(host_.call("data_settings"), answered(true, true));
}

TEST_F(DataSettingsTest, ASavedKeyIsTrimmedTestedAndKeptOnlyInTheCredentialStore) {
  // Tabs, spaces and the newline around the key are trimmed before both the test and the store.
  EXPECT_EQ(save(std::string(" \t") + kKey + "\n "), answered(true, true));
  EXPECT_EQ(saved_key(), kKey);
  EXPECT_EQ(file(), kFlagTrue);
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // One bare GET with the trimmed key, which the fake checked.
  EXPECT_EQ(fake_.dataset_lists(), 1u);
  // The fake found nothing to object to in the request it served.
  EXPECT_TRUE(fake_.problems().empty());
  const auto requests = fake_.server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/v0/metadata.list_datasets");
  EXPECT_EQ(state_.settings->read(), (Stored{kKey, true}));  // what a load uses
}

TEST_F(DataSettingsTest, OpraCountsOnlyWhenListedExactly) {
  // An empty list, other datasets, lower case and padded names all give false; only the exact name
  // counts.
  const std::vector<std::string> lists[] = {
      {},
      {"XNAS.ITCH", "GLBX.MDP3"},
      {"opra.pillar"},
      {" OPRA.PILLAR", "OPRA.PILLAR "},
  };
  for (const auto& list : lists) {
    fake_.set_datasets(list);
    EXPECT_EQ(save(kKey), answered(true, false)) << list.size();
    EXPECT_EQ(file(), kFlagFalse);
  }
  fake_.set_datasets({"XNAS.ITCH", "OPRA.PILLAR"});
  EXPECT_EQ(save(kKey), answered(true, true));
}

TEST_F(DataSettingsTest, AFailedKeyTestStoresNothingAndNeverShowsTheKey) {
  // A saved key and true flag first, so the checks at the end show the failures left them alone.
  ASSERT_EQ(save(kKey), answered(true, true));
  const std::string before = file();

  const auto body = [](std::uint16_t status, std::string text) {
    return ScriptedAnswer{.status = status, .body = std::move(text)};
  };
  // 2xx bodies that are not a bare JSON array of strings yield "parse"; other statuses yield "api"
  // with the status and the trimmed detail, as "  Bad gateway\n" becomes "Bad gateway".
  const struct {
    ScriptedAnswer answer;
    std::string error;
  } cases[] = {
      {body(200, R"({"datasets":["OPRA.PILLAR"]})"),
       R"({"detail":{"detail":"invalid type: map, expected a sequence at line 1 column 1",)"
       R"("error":"parse"},"error":"databento"})"},
      {body(200, R"(["OPRA.PILLAR",7])"),
       R"({"detail":{"detail":"invalid type: integer `7`, expected a string at line 1 )"
       R"(column 16","error":"parse"},"error":"databento"})"},
      {body(200, R"(["OPRA.PILLAR"] [])"),
       R"({"detail":{"detail":"trailing characters at line 1 column 17","error":"parse"},)"
       R"("error":"databento"})"},
      {body(200, ""),
       R"({"detail":{"detail":"EOF while parsing a value at line 1 column 0","error":"parse"},)"
       R"("error":"databento"})"},
      {body(403, R"({"detail":"No subscription."})"),
       R"({"detail":{"detail":{"detail":"No subscription.","status":403},"error":"api"},)"
       R"("error":"databento"})"},
      {body(502, "  Bad gateway\n"),
       R"({"detail":{"detail":{"detail":"Bad gateway","status":502},"error":"api"},)"
       R"("error":"databento"})"},
  };
  std::vector<IpcAnswer> answers;
  for (const auto& c : cases) {
    // The scripted answer is queued for the request this save makes.
    fake_.enqueue(c.answer);
    answers.push_back(save(kKey));
    EXPECT_EQ(answers.back(), rejected(c.error)) << c.answer.body;
  }

  // No key (blank, which the page never sends, is tested all the same), a wrong key; an
  // address that does not answer; one the key may not be sent to.
  for (const char* sent : {" \n", "db-wrong"}) {
    // The blank key is trimmed to empty yet still sent, and the fake answers 401 as for a wrong
    // key.
    answers.push_back(save(sent));
    EXPECT_EQ(answers.back(),
              rejected(R"({"detail":{"detail":{"detail":"Authentication failed.","status":401},)"
                       R"("error":"api"},"error":"databento"})"))
        << sent;
  }
  // Port 1 on loopback is expected to refuse the connection; the other address is plain http and
  // not loopback, so check_key_url stops it before anything is sent.
  for (const char* base_url : {"http://127.0.0.1:1", "http://hist.databento.example"}) {
    Handler elsewhere(state_, dialog_, VendorAddresses{.databento = {.base_url = base_url}});
    testing_support::TestHost host([&](platform::ipc::Request& r) { return elsewhere.handle(r); });
    answers.push_back(host.call("save_databento_key", key_argument(kKey)));
  }
  // Only part of the unreachable answer is checked: its cause text comes from the transport.
  EXPECT_FALSE(answers[answers.size() - 2].resolved);
  EXPECT_NE(answers[answers.size() - 2].json.find(
                R"("url":"http://127.0.0.1:1/v0/metadata.list_datasets"},"error":"unreachable")"),
            std::string::npos)
      << answers[answers.size() - 2].json;
  EXPECT_EQ(answers.back(),
            rejected(R"({"detail":{"detail":"the Databento address http://hist.databento.example)"
                     R"(/v0/metadata.list_datasets does not use https, and the API key is sent )"
                     R"(only over https","error":"request"},"error":"databento"})"));

  // After every failure the earlier key and file are unchanged.
  EXPECT_EQ(saved_key(), kKey);
  EXPECT_EQ(file(), before);
  // No answer repeats either key, not even in a vendor or parse error.
  for (const IpcAnswer& answer : answers) {
    EXPECT_EQ(answer.json.find("db-wrong"), std::string::npos) << answer.json;
    EXPECT_EQ(answer.json.find(kKey), std::string::npos) << answer.json;
  }
  EXPECT_EQ(file().find(kKey), std::string::npos);
}

TEST_F(DataSettingsTest, ClearingForgetsTheKeyAndRewritesTheFile) {
  // Clearing with no file still writes one, holding just the false flag.
  EXPECT_EQ(host_.call("clear_databento_key"), answered(false, false));
  EXPECT_EQ(file(), kFlagFalse);

  ASSERT_EQ(save(kKey), answered(true, true));
  EXPECT_EQ(host_.call("clear_databento_key"), answered(false, false));
  EXPECT_EQ(saved_key(), std::nullopt);
  EXPECT_EQ(file(), kFlagFalse);
}

TEST_F(DataSettingsTest, AnOlderFilesKeyIsReadAndNeverWrittenAgain) {
  put(R"({"databento_key":"db-legacy","databento_serves_opra":true})");
  EXPECT_EQ(host_.call("data_settings"), answered(true, true));
  EXPECT_EQ(state_.settings->read(), (Stored{"db-legacy", true}));  // what a load uses

  // Clearing rewrites the file without the key, so the legacy key is gone for good.
  EXPECT_EQ(host_.call("clear_databento_key"), answered(false, false));
  EXPECT_EQ(file(), kFlagFalse);
  EXPECT_EQ(state_.settings->read(), (Stored{std::nullopt, false}));
}

TEST_F(DataSettingsTest, TheFlagIsKeptOnlyWithAKey) {
  EXPECT_EQ(state_.settings->set_databento_key(std::nullopt, true), (Stored{std::nullopt, false}));
  // An ideographic space is white space too, so this key trims to nothing.
  EXPECT_EQ(state_.settings->set_databento_key(" \u3000 ", true), (Stored{std::nullopt, false}));
  EXPECT_EQ(file(), kFlagFalse);
  EXPECT_EQ(state_.settings->set_databento_key(" k ", true), (Stored{"k", true}));
}

TEST_F(DataSettingsTest, AMalformedFileStopsEveryCommand) {
  // Valid JSON followed by stray text, which the reader rejects as trailing characters.
  put("{} x");
  const IpcAnswer malformed =
      rejected(R"({"detail":{"detail":"trailing characters at line 1 column 4",)"
               R"("error":"malformed"},"error":"settings"})");
  EXPECT_EQ(host_.call("data_settings"), malformed);
  EXPECT_EQ(host_.call("clear_databento_key"), malformed);
  // The vendor is asked before Settings reads the file, hence one dataset list, but nothing is
  // stored.
  EXPECT_EQ(save(kKey), malformed);  // after asking the vendor
  EXPECT_EQ(fake_.dataset_lists(), 1u);
  EXPECT_EQ(file(), "{} x");
  EXPECT_EQ(saved_key(), std::nullopt);
}

// While it lives, no file of the process takes a byte more: a file-size limit of 0 stands
// in for a full disk, and writes fail with EFBIG instead of a signal.
class NoFileBytes {
 public:
  // Ignoring SIGXFSZ first makes an oversize write fail with EFBIG instead of ending the process;
  // the old handler is kept for the destructor.
  NoFileBytes() : signal_(::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &limit_);
    // Only the soft limit drops to 0; keeping the hard limit lets the destructor raise it again.
    const rlimit none{0, limit_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoFileBytes() {
    ::setrlimit(RLIMIT_FSIZE, &limit_);
    ::signal(SIGXFSZ, signal_);
  }

 private:
  sighandler_t signal_;
  rlimit limit_{};
};

TEST_F(DataSettingsTest, AFailedFileWriteAfterTheStoreIsIo) {
  put(R"({"databento_serves_opra":false})");
  IpcAnswer answer;
  {
    // Scoped so the limit ends before anything else in the test or its teardown writes.
    const NoFileBytes full;
    answer = save(kKey);
  }
  // The store is written before the file, so the key lands and only the file write fails.
  EXPECT_EQ(answer, rejected(R"x({"detail":{"detail":"File too large (os error 27)",)x"
                             R"("error":"io"},"error":"settings"})"));
  // The credential store already holds the new key; the file keeps its earlier flag.
  EXPECT_EQ(saved_key(), kKey);
  EXPECT_EQ(file(), R"({"databento_serves_opra":false})");
}

TEST_F(DataSettingsTest, AKeyMustBeAString) {
  // A missing "key" is refused by the handler's argument check before the command runs.
  EXPECT_EQ(host_.call("save_databento_key", "{}"),
            rejected(platform::json::to_text(
                std::string("command save_databento_key missing required key key"))));
  // A number where a string is due is refused too; only resolution is checked here.
  EXPECT_FALSE(host_.call("save_databento_key", R"({"key":7})").resolved);
  EXPECT_EQ(fake_.dataset_lists(), 0u);
}

}  // namespace
}  // namespace quandrel_lib::settings
