// The library's commands through the handler: their answers and errors as the page
// receives them.
#include "app/library/library_commands.h"

#include <gtest/gtest.h>

#include "app/commands/handler.h"
#include "engine/synth/demo_strategy.h"
#include "platform/json/json.h"
#include "testing/file_text.h"
#include "testing/ipc_test_host.h"
#include "testing/peak_memory.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

using testing_support::IpcAnswer;

// Takes the demo strategy and changes only its name, so specs differ by name alone and an expected
// answer can be built from names.
engine::types::StrategySpec named(std::string name) {
  auto spec = engine::synth::demo_strategy();
  spec.name = std::move(name);
  return spec;
}

// The answer the page gets when a library command succeeds: resolved, with the whole list as JSON
// text.
IpcAnswer listed(const library::Strategies& strategies) {
  return {true, platform::json::to_text(strategies)};
}

class LibraryCommands : public ::testing::Test {
 protected:
  IpcAnswer save(const engine::types::StrategySpec& spec) {
    return host_.call("save_strategy", "{\"spec\":" + engine::types::strategy_to_text(spec) + "}");
  }

  testing_support::TempDir dir_;
  // Members are built in declaration order: the state needs the temporary folder's path and the
  // handler needs the state and dialog, so this order must stay.
  AppState state_{dir_.path()};
  testing_support::ScriptedSaveDialog dialog_;
  Handler handler_{state_, dialog_};
  testing_support::TestHost host_{[this](platform::ipc::Request& r) { return handler_.handle(r); }};
};

TEST_F(LibraryCommands, SaveListAndDelete) {
  EXPECT_EQ(host_.call("saved_strategies"), (IpcAnswer{true, "[]"}));
  EXPECT_EQ(save(named("B")), listed({named("B")}));
  // The name "  A  " is stored trimmed as "A", and a save answers the list sorted by name, so A
  // now comes before B.
  EXPECT_EQ(save(named("  A  ")), listed({named("A"), named("B")}));
  EXPECT_EQ(host_.call("saved_strategies"), listed({named("A"), named("B")}));
  EXPECT_EQ(host_.call("delete_strategy", R"({"name":"B"})"), listed({named("A")}));
  // Deletion does not trim, so " A" matches nothing and the answer is the list unchanged.
  EXPECT_EQ(host_.call("delete_strategy", R"({"name":" A"})"), listed({named("A")}));
}

TEST_F(LibraryCommands, ErrorsAsThePageReceivesThem) {
  EXPECT_EQ(save(named(" ")),
            (IpcAnswer{false, R"({"detail":{"error":"unnamed"},"error":"library"})"}));
  // A byte-order mark before "[]" is not JSON the reader accepts, so from here every command fails
  // with the reader's text, column 1.
  testing_support::write_file_text(dir_.path() / "strategies.json", "\xEF\xBB\xBF[]");
  const IpcAnswer malformed{false, R"({"detail":{"detail":"expected value at line 1 column 1",)"
                                   R"("error":"malformed"},"error":"library"})"};
  EXPECT_EQ(host_.call("saved_strategies"), malformed);
  // A save reads the file before writing, so it too answers malformed instead of replacing the
  // file.
  EXPECT_EQ(save(named("A")), malformed);
  EXPECT_EQ(host_.call("delete_strategy", R"({"name":"A"})"), malformed);

  // Argument errors come from the handler before the library is reached: the answer is a bare JSON
  // string, not a library error object.
  EXPECT_EQ(host_.call("save_strategy", R"({"spec":{"name":"A"}})"),
            (IpcAnswer{false, platform::json::to_text(std::string(
                                  "invalid args `spec` for command `save_strategy`: missing "
                                  "field `underlying` at line 1 column 20"))}));
  EXPECT_EQ(host_.call("delete_strategy", "{}"),
            (IpcAnswer{false, platform::json::to_text(std::string(
                                  "command delete_strategy missing required key name"))}));
  // A name holding half an emoji (a lone surrogate) is that argument's refusal.
  EXPECT_EQ(host_.call("save_strategy", R"({"spec":{"name":"Condor \ud83d"}})"),
            (IpcAnswer{false, platform::json::to_text(std::string(
                                  "invalid args `spec` for command `save_strategy`: lone "
                                  "leading surrogate in hex escape at line 1 column 30"))}));
}

// A library file of 1 GiB (sparse, so it costs no disk) is refused by every command
// without being read into memory, and left as it is.
TEST_F(LibraryCommands, AOneGibLibraryIsRefusedInBoundedMemory) {
  const std::filesystem::path file = dir_.path() / "strategies.json";
  constexpr std::uint64_t kGib = std::uint64_t{1} << 30;
  // The sparse file reports a size of 1 << 30 bytes, which is the "size" the refusal names beside
  // the library's limit.
  testing_support::write_sparse_file(file, kGib);
  const IpcAnswer refused{false,
                          R"({"detail":{"detail":{"limit":67108864,"path":)" +
                              platform::json::to_text(file.string()) +
                              R"(,"size":1073741824},"error":"too_large"},"error":"library"})"};
  std::vector<IpcAnswer> answers;
  const auto growth = testing_support::peak_growth([&] {
    answers = {host_.call("saved_strategies"), save(named("A")),
               host_.call("delete_strategy", R"({"name":"A"})")};
  });
  EXPECT_EQ(answers, std::vector<IpcAnswer>(3, refused));
  // peak_growth gives nothing where the platform reports no peak memory; the test then fails
  // rather than pass unchecked.
  ASSERT_TRUE(growth) << "no peak memory figures here";
  // Growth below 64 MiB, under the file's size, shows that none of the three commands read the
  // file into memory.
  EXPECT_LT(*growth, std::uint64_t{64} << 20);
  EXPECT_EQ(std::filesystem::file_size(file), kGib);
  // The refused save leaves no temporary file beside the library.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "strategies.saving"));
}

// Two saves sent back to back are both answered, each with the library after its own write.
TEST_F(LibraryCommands, BackToBackSavesAreBothKept) {
  // send starts a call without waiting for it, so both saves are in flight at once and which one
  // writes first is not fixed.
  auto first =
      host_.send("save_strategy", "{\"spec\":" + engine::types::strategy_to_text(named("X")) + "}");
  auto second =
      host_.send("save_strategy", "{\"spec\":" + engine::types::strategy_to_text(named("Y")) + "}");
  ASSERT_TRUE(first && second);
  const auto a = first->wait(), b = second->wait();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->resolved && b->resolved);
  const IpcAnswer both = listed({named("X"), named("Y")});
  // Only the save that wrote second is sure to answer with both strategies, so either answer may
  // be the one that holds both.
  EXPECT_TRUE(*a == both || *b == both) << describe(*a) << "\n" << describe(*b);
  EXPECT_EQ(host_.call("saved_strategies"), both);
}

}  // namespace
}  // namespace quandrel_lib
