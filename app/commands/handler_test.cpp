// The handler through its public face, as a host drives it: names, argument refusals and
// the quick commands' answers.
#include "app/commands/handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/math/black_scholes.h"
#include "engine/sim/backtest.h"
#include "engine/sweep/sweep.h"
#include "engine/synth/demo_strategy.h"
#include "engine/synth/synth_chain.h"
#include "platform/json/json.h"
#include "testing/fake_terminal.h"
#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

using testing_support::IpcAnswer;

// Expected answers in the test host's form: the flag says whether the request resolved or was
// rejected, and the text is the answer's JSON.
IpcAnswer resolved(std::string json) { return {true, std::move(json)}; }
IpcAnswer rejected(std::string json) { return {false, std::move(json)}; }
// A plain-text refusal as it travels: one JSON string.
IpcAnswer refused(const std::string& text) { return {false, platform::json::to_text(text)}; }

// Each test gets a fresh temporary directory, an AppState on it, a scripted save dialog and a host
// whose only way to the back end is handler_.handle.
class HandlerTest : public ::testing::Test {
 protected:
  IpcAnswer call(const std::string& command, const std::string& arguments = "{}") {
    auto sent = host_.send(command, arguments);
    // A null send means the handler did not take the name; the quoted pseudo answers make a failed
    // comparison show which step failed.
    if (!sent) return {false, "\"not taken\""};
    auto answer = sent->wait();
    if (!answer) return {false, "\"no answer\""};
    // Every answered request is checked against the handler's promise: exactly one answer, and no
    // dropped reply.
    EXPECT_EQ(sent->answer_count(), 1) << command;
    EXPECT_FALSE(sent->dropped()) << command;
    return *answer;
  }

  // The JSON text of `req` set to `req_json`.
  static std::string req(const std::string& req_json) { return "{\"req\":" + req_json + "}"; }

  // Declaration order is construction order: the directory comes before the state that uses its
  // path, the state and dialog before the handler that borrows them, and the host last because its
  // callback calls handler_; destruction runs the other way.
  testing_support::TempDir dir_;
  AppState state_{dir_.path()};
  testing_support::ScriptedSaveDialog dialog_;
  Handler handler_{state_, dialog_};
  testing_support::TestHost host_{[this](platform::ipc::Request& r) { return handler_.handle(r); }};
};

TEST_F(HandlerTest, TakesEveryCommandOfTheTableAndNoNearMiss) {
  const char* names[] = {"engine_version",      "default_strategy",
                         "default_sweep",       "solve_iv",
                         "price_option",        "run_synthetic_backtest",
                         "run_synthetic_sweep", "loaded_chain",
                         "cancel_load",         "load_chain",
                         "run_loaded_backtest", "run_loaded_sweep",
                         "cache_usage",         "clear_cached_series",
                         "saved_strategies",    "save_strategy",
                         "delete_strategy",     "save_databento_key",
                         "export_backtest_csv", "export_sweep_csv",
                         "detect_terminal"};
  // data_settings and clear_databento_key reach the credential store: their own tests
  // take them under a private keyring.
  for (const char* name : names) {
    // Whether "{}" is readable for a command does not matter here: a refusal is still an answer,
    // and the check is only that the name was taken and answered.
    auto call = host_.send(name, "{}");
    ASSERT_NE(call, nullptr) << name;
    EXPECT_TRUE(call->wait()) << name;
  }
  // Matching is on the whole text, byte for byte: the string built with length 15 keeps a trailing
  // NUL after the fourteen characters, and it still misses.
  const std::string misses[] = {"Engine_version",
                                "ENGINE_VERSION",
                                "engine_version ",
                                " engine_version",
                                "engine-version",
                                "engine_versio",
                                "engine_versionx",
                                std::string("engine_version\0", 15),
                                "",
                                "price-option",
                                "Price_option",
                                "run_synthetic_backtest\n"};
  for (const std::string& name : misses) {
    // A request built by hand lets handle() be called directly and its fields be checked
    // afterwards.
    platform::ipc::Request request{name, "{}", nullptr, host_.page()};
    auto call = host_.send(name, "{}");
    // The host gets null back from send when the handler refuses the name.
    EXPECT_EQ(call, nullptr) << '"' << name << '"';
    EXPECT_FALSE(handler_.handle(request)) << '"' << name << '"';
    EXPECT_EQ(request.command, name);
    EXPECT_EQ(request.arguments, "{}");
  }
}

// Columns count bytes of the whole argument text: in {"req":"x"} the reader stops at column 10,
// the closing quote of "x", and in {"req":null} at column 11, the last letter of null.
TEST_F(HandlerTest, UnreadableArgumentsAreRefusedInPlainTextNamingCommandAndKey) {
  // Refusals take two shapes: a fault inside the req member names the key, and a fault in the
  // outer object does not; a missing req has its own wording, and other keys are ignored.
  const struct {
    std::string arguments;
    std::string text;
  } cases[] = {
      {"{}", "command solve_iv missing required key req"},
      {R"({"state":{},"request":1})", "command solve_iv missing required key req"},
      {R"({"req":"x"})",
       "invalid args `req` for command `solve_iv`: invalid type: string \"x\", expected "
       "struct IvRequest at line 1 column 10"},
      {R"({"req":[],"req":[]})",
       "invalid args `req` for command `solve_iv`: duplicate field `req` at line 1 column 16"},
      {R"({"req":null})",
       "invalid args `req` for command `solve_iv`: invalid type: null, expected struct "
       "IvRequest at line 1 column 11"},
      {"[]",
       "invalid args for command `solve_iv`: invalid type: sequence, expected a map at "
       "line 1 column 1"},
      {"{\"req\":",
       "invalid args `req` for command `solve_iv`: EOF while parsing a value at line 1 "
       "column 7"},
      // What the page's reader cannot take inside a value is that argument's refusal.
      {R"({"req":{"name":"\ud800"}})",
       "invalid args `req` for command `solve_iv`: lone leading surrogate in hex escape at "
       "line 1 column 22"},
      {"{\"req\":\"\xff\"}",
       "invalid args `req` for command `solve_iv`: invalid unicode code point at line 1 "
       "column 9"},
      {"{\"req\":" + std::string(128, '[') + std::string(128, ']') + "}",
       "invalid args `req` for command `solve_iv`: recursion limit exceeded at line 1 "
       "column 135"},
      // With the object around it, 127 levels are the reader's whole depth: read, and refused
      // for their type alone.
      {"{\"req\":" + std::string(127, '[') + std::string(127, ']') + "}",
       "invalid args `req` for command `solve_iv`: invalid type: sequence, expected enum "
       "OptionType at line 1 column 9"},
      // A member no argument reads is not the argument's: the object is unreadable.
      {R"({"x":"\ud800","req":1})",
       "invalid args for command `solve_iv`: lone leading surrogate in hex escape at line 1 "
       "column 12"},
  };
  // The 128-bracket case stops at column 135, its last bracket (the 7 bytes of {"req": plus 128);
  // with 127 brackets the outer one is read as an IvRequest array, and the next one, at column 9,
  // fails as its OptionType.
  for (const auto& c : cases) {
    // The duplicate req is caught at column 16, the colon after the second key.
    EXPECT_EQ(call("solve_iv", c.arguments), refused(c.text)) << c.arguments;
  }
}

TEST_F(HandlerTest, RequestReadersTakeObjectsOrArraysAndNameTheirShape) {
  const std::string iv_object =
      R"({"option_type":"call","price":10.45,"spot":100,"strike":100,"years_to_expiry":1,"rate":0.05,"dividend_yield":0})";
  const std::string price_object =
      R"({"option_type":"put","spot":100,"strike":95,"years_to_expiry":0.5,"sigma":0.2,"rate":0.05,"dividend_yield":0.01})";
  // A positional array in field order (type, price, spot, strike, years, rate, dividend) gives the
  // same answer as the named object.
  EXPECT_EQ(call("solve_iv", req(R"(["call",10.45,100,100,1,0.05,0])")),
            call("solve_iv", req(iv_object)));
  // The array order for price_option is type, spot, strike, years, sigma, rate, dividend.
  EXPECT_EQ(call("price_option", req(R"(["put",100,95,0.5,0.2,0.05,0.01])")),
            call("price_option", req(price_object)));

  // Each column counts from the start of the whole argument text, past the seven bytes of {"req":,
  // so the six-element array ends at 7 + 29 = 36, and a bare 42 ends at 7 + 2 = 9.
  const struct {
    const char* command;
    std::string req;
    std::string reason;
  } cases[] = {
      {"solve_iv", R"(["call",10.45,100,100,1,0.05])",
       "invalid length 6, expected struct IvRequest with 7 elements at line 1 column 36"},
      {"price_option", "[]",
       "invalid length 0, expected struct PriceRequest with 7 elements "
       "at line 1 column 9"},
      {"price_option", "42",
       "invalid type: integer `42`, expected struct PriceRequest at line "
       "1 column 9"},
      {"price_option", R"({"spot":1})", "missing field `option_type` at line 1 column 17"},
      {"run_synthetic_backtest", "[]",
       "invalid length 0, expected struct BacktestRequest with 2 elements at line 1 column 9"},
      {"run_synthetic_backtest", "true",
       "invalid type: boolean `true`, expected struct BacktestRequest at line 1 column 11"},
      {"run_synthetic_sweep", "{}", "missing field `sweep` at line 1 column 9"},
      {"run_synthetic_sweep", "[]",
       "invalid length 0, expected struct SweepRequest with 2 elements at line 1 column 9"},
  };
  for (const auto& c : cases) {
    // The prefix names the command and the req key; the reason after it is the reader's own.
    EXPECT_EQ(call(c.command, req(c.req)), refused(std::string("invalid args `req` for command `") +
                                                   c.command + "`: " + c.reason))
        << c.command << " " << c.req;
  }
}

TEST_F(HandlerTest, PriceOptionAnswersTheEnginesPriceAndGreeks) {
  using engine::types::OptionType;
  // The expected answer is built from the engine's own functions and the same JSON writer, so the
  // number texts match digit for digit.
  const double price = engine::math::bs_price(OptionType::Call, 100, 100, 1, 0.2, 0.05, 0);
  const engine::math::Greeks g =
      engine::math::bs_greeks(OptionType::Call, 100, 100, 1, 0.2, 0.05, 0);
  platform::json::Value greeks = platform::json::Value::object({});
  // Keys come in this order: price, then greeks with delta, gamma, theta, vega and rho.
  std::string expected = "{\"price\":" + platform::json::to_text(price) +
                         ",\"greeks\":{\"delta\":" + platform::json::to_text(g.delta) +
                         ",\"gamma\":" + platform::json::to_text(g.gamma) +
                         ",\"theta\":" + platform::json::to_text(g.theta) +
                         ",\"vega\":" + platform::json::to_text(g.vega) +
                         ",\"rho\":" + platform::json::to_text(g.rho) + "}}";
  EXPECT_EQ(call("price_option", req(R"(["call",100,100,1,0.2,0.05,0])")), resolved(expected));

  // A zero spot takes the logarithm of zero: the figures that are not finite are null.
  const IpcAnswer degenerate = call("price_option", req(R"(["call",0,100,1,0.2,0.05,0])"));
  // A degenerate input still resolves; the test asks only for a null somewhere and readable JSON,
  // not for exact figures.
  ASSERT_TRUE(degenerate.resolved);
  EXPECT_NE(degenerate.json.find("null"), std::string::npos) << degenerate.json;
  EXPECT_TRUE(platform::json::parse(degenerate.json)) << degenerate.json;
}

TEST_F(HandlerTest, SolveIvFindsTheVolatilityOfAPriceOrAnswersNull) {
  using engine::types::OptionType;
  // Round trip: a put priced at sigma 0.3 must solve back to 0.3 within 1e-6.
  const double price = engine::math::bs_price(OptionType::Put, 100, 110, 0.75, 0.3, 0.02, 0.01);
  const IpcAnswer solved = call(
      "solve_iv", req("[\"put\"," + platform::json::to_text(price) + ",100,110,0.75,0.02,0.01]"));
  ASSERT_TRUE(solved.resolved) << solved.json;
  auto sigma = platform::json::from_text<double>(solved.json);
  ASSERT_TRUE(sigma) << solved.json;
  EXPECT_NEAR(*sigma, 0.3, 1e-6);

  for (const char* unexplained : {R"(["call",0,100,100,1,0.05,0])",      // no price
                                  R"(["call",150,100,100,1,0.05,0])",    // above the spot
                                  R"(["call",1,200,100,1,0.05,0])",      // under intrinsic
                                  R"(["call",10,100,100,0,0.05,0])"}) {  // expired
    // Prices that no volatility can explain resolve with null; none of them is a rejection.
    EXPECT_EQ(call("solve_iv", req(unexplained)), resolved("null")) << unexplained;
  }
}

TEST_F(HandlerTest, StartUpAnswers) {
  EXPECT_EQ(call("engine_version"), resolved("\"0.1.0\""));
  // With no chain loaded, loaded_chain answers null.
  EXPECT_EQ(call("loaded_chain"), resolved("null"));
  EXPECT_EQ(call("default_strategy"),
            resolved(platform::json::to_text(engine::synth::demo_strategy())));

  const IpcAnswer sweep = call("default_sweep");
  ASSERT_TRUE(sweep.resolved);
  // The sweep is read back into a SweepSpec so that its base is compared as a value, not as text.
  auto spec = platform::json::from_text<engine::sweep::SweepSpec>(sweep.json);
  ASSERT_TRUE(spec) << sweep.json;
  EXPECT_EQ(spec->base, engine::synth::demo_strategy());
  // Axis values print without a decimal point: 25.0 is written 25.
  EXPECT_EQ(platform::json::to_text(spec->axes),
            R"([{"axis":"profit_target_pct","values":[25,50,75]},)"
            R"({"axis":"stop_loss_pct","values":[100,150,200,300]}])");
}

TEST_F(HandlerTest, DefaultStrategyTradesTheLoadedUnderlying) {
  // A chain with no data is put in the slot; default_strategy takes its underlying "SPX", not its
  // root "SPXW".
  state_.loaded.replace(LoadedChain::make({.option_root = "SPXW", .underlying = "SPX"}, {}), 1);
  const IpcAnswer strategy = call("default_strategy");
  ASSERT_TRUE(strategy.resolved);
  auto spec = platform::json::from_text<engine::types::StrategySpec>(strategy.json);
  ASSERT_TRUE(spec) << strategy.json;
  engine::types::StrategySpec expected = engine::synth::demo_strategy();
  expected.underlying = "SPX";
  EXPECT_EQ(*spec, expected);

  const IpcAnswer sweep = call("default_sweep");
  EXPECT_NE(sweep.json.find("\"underlying\":\"SYNTH\""), std::string::npos) << sweep.json;
  // The summary of an empty chain: every count is 0, the dates and spot are null, and nothing is
  // cached or pulled.
  EXPECT_EQ(call("loaded_chain"),
            resolved(R"({"option_root":"SPXW","underlying":"SPX","bars":0,"quotes":0,)"
                     R"("expiries":0,"first":null,"last":null,"spot":null,"source":)"
                     R"({"pulled_from":null,"days_cached":0,"days_pulled":0}})"));
}

TEST_F(HandlerTest, CancelLoadSetsTheFlagAndAnswersNullWhateverStateThePageSends) {
  // The page's cancel:false is ignored; the flag in the state is set all the same.
  EXPECT_EQ(call("cancel_load", R"({"state":{"cancel":false}})"), resolved("null"));
  EXPECT_TRUE(state_.cancel->load());
}

TEST_F(HandlerTest, DetectTerminalAnswersTheVersionFoundOrNull) {
  testing_support::FakeTerminal terminal;
  // Vendor addresses are fixed when a handler is built, so each target gets its own handler and
  // host.
  Handler found(state_, dialog_, {.terminal_base_url = terminal.base_url()});
  testing_support::TestHost host([&](platform::ipc::Request& r) { return found.handle(r); });
  EXPECT_EQ(host.call("detect_terminal"), resolved("\"v3\""));

  // With the terminal address on testing_support::closed_port(), the probe finds no terminal and
  // resolves with null, not a rejection.
  Handler none(
      state_, dialog_,
      {.terminal_base_url = "http://127.0.0.1:" + std::to_string(testing_support::closed_port())});
  testing_support::TestHost nobody([&](platform::ipc::Request& r) { return none.handle(r); });
  EXPECT_EQ(nobody.call("detect_terminal"), resolved("null"));
}

TEST_F(HandlerTest, SyntheticRunsAnswerTheEngineUnwrapped) {
  const std::string demo = platform::json::to_text(engine::synth::demo_strategy());
  auto chain = engine::synth::synth_chain({});
  ASSERT_TRUE(chain);
  auto expected = engine::sim::run_backtest(engine::synth::demo_strategy(),
                                            engine::synth::demo_strategy().config, *chain);
  ASSERT_TRUE(expected);
  // Both the {"spec": …} object and the one-element array reach the engine, and its result is the
  // whole answer, not wrapped.
  EXPECT_EQ(call("run_synthetic_backtest", req("{\"spec\":" + demo + "}")),
            resolved(platform::json::to_text(*expected)));
  EXPECT_EQ(call("run_synthetic_backtest", req("[" + demo + "]")),
            resolved(platform::json::to_text(*expected)));

  engine::types::StrategySpec legless = engine::synth::demo_strategy();
  legless.legs.clear();
  // Engine failures are rejections carrying a JSON object with an error code and, when there is
  // one, a detail; the keys come out as detail, then error.
  EXPECT_EQ(
      call("run_synthetic_backtest", req("{\"spec\":" + platform::json::to_text(legless) + "}")),
      rejected(R"({"error":"no_legs"})"));
  engine::types::StrategySpec late = engine::synth::demo_strategy();
  late.entry.time_et = "25:00";
  EXPECT_EQ(call("run_synthetic_backtest", req("{\"spec\":" + platform::json::to_text(late) + "}")),
            rejected(R"({"detail":"25:00","error":"bad_time"})"));

  const std::string sweep =
      "{\"base\":" + demo + ",\"axes\":[{\"axis\":\"profit_target_pct\",\"values\":[]}]}";
  // Only the ends are checked: the detail between them is the engine's own.
  const IpcAnswer empty_axis = call("run_synthetic_sweep", req("{\"sweep\":" + sweep + "}"));
  EXPECT_FALSE(empty_axis.resolved);
  EXPECT_TRUE(empty_axis.json.starts_with("{\"detail\":")) << empty_axis.json;
  EXPECT_TRUE(empty_axis.json.ends_with(",\"error\":\"empty_axis\"}")) << empty_axis.json;
  const std::string late_sweep = "{\"base\":" + platform::json::to_text(late) +
                                 ",\"axes\":[{\"axis\":\"contracts\",\"values\":[1,2]}]}";
  // When a sweep's base fails, the backtest's error object becomes its detail, under the error
  // code backtest.
  EXPECT_EQ(call("run_synthetic_sweep", req("{\"sweep\":" + late_sweep + "}")),
            rejected(R"({"detail":{"detail":"25:00","error":"bad_time"},"error":"backtest"})"));
}

TEST_F(HandlerTest, SyntheticSettingsAreOptionalButNeverNullAndTheChainIsBounded) {
  const std::string demo = platform::json::to_text(engine::synth::demo_strategy());
  // An explicit null for synth is refused at the last letter of null: the 15 bytes of
  // {"req":{"spec":, plus the demo text, plus the 13 bytes of ,"synth":null, give demo.size() +
  // 28.
  EXPECT_EQ(call("run_synthetic_backtest", req("{\"spec\":" + demo + ",\"synth\":null}")),
            refused("invalid args `req` for command `run_synthetic_backtest`: invalid type: null, "
                    "expected struct SynthConfig at line 1 column " +
                    std::to_string(demo.size() + 28)));
  // An array with a third element does not resolve.
  EXPECT_FALSE(call("run_synthetic_backtest", req("[" + demo + ",{},1]")).resolved);

  // Small settings given in full are used instead of the defaults.
  const std::string two_days = R"([20000,2,30,5000,0.16,0.18,25,4,2,0.04,0.05,0.04,0,7])";
  // The same settings are built in code, so the expected result comes from the engine itself.
  engine::synth::SynthConfig settings{
      .sessions = 2, .bar_minutes = 30, .strikes_each_side = 4, .expiries_ahead = 2, .seed = 7};
  auto chain = engine::synth::synth_chain(settings);
  ASSERT_TRUE(chain);
  auto expected = engine::sim::run_backtest(engine::synth::demo_strategy(),
                                            engine::synth::demo_strategy().config, *chain);
  ASSERT_TRUE(expected);
  EXPECT_EQ(call("run_synthetic_backtest", req("[" + demo + "," + two_days + "]")),
            resolved(platform::json::to_text(*expected)));

  // A million sessions of two thousand strikes a side: far past the engine's cap.
  const std::string huge = R"([20000,1000000,1,5000,0.16,0.18,1,2000,10,0.04,0.05,0.04,0,7])";
  // An oversized chain is an argument refusal in plain text, not a JSON error object.
  EXPECT_EQ(call("run_synthetic_backtest", req("[" + demo + "," + huge + "]")),
            refused("invalid args `req` for command `run_synthetic_backtest`: synthetic chain too "
                    "large"));
  const std::string sweep = "{\"base\":" + demo + ",\"axes\":[]}";
  // The sweep command refuses the same settings with the same text, under its own name.
  EXPECT_EQ(call("run_synthetic_sweep", req("[" + sweep + "," + huge + "]")),
            refused("invalid args `req` for command `run_synthetic_sweep`: synthetic chain too "
                    "large"));
}

}  // namespace
}  // namespace quandrel_lib
