#include "databento/client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <sstream>

#include "databento/detail.h"
#include "feed/http/agent_transport.h"
#include "testing/chain_text.h"
#include "testing/fake_databento.h"
#include "testing/fake_databento_lines.h"
#include "testing/zstd_frames.h"

namespace databento {
namespace {

using std::chrono::milliseconds;
using testing_support::ScriptedAnswer;
using testing_support::fake_databento::definition_line;
using testing_support::fake_databento::event_timed_quote_line;
using testing_support::fake_databento::FakeDatabento;
using testing_support::fake_databento::object_refusal;
using testing_support::fake_databento::quote_line;
using testing_support::fake_databento::refusal;
using testing_support::fake_databento::utc_seconds;

constexpr char kKey[] = "db-test-key";
constexpr engine::market::DayNumber k20240308 = 19790;  // winter: Eastern is UTC-5
constexpr std::int64_t kMidnight = 1709874000;          // 2024-03-08 05:00 UTC

// The UTC instant of an Eastern minute of 2024-03-08.
std::int64_t at(int minute_et) { return kMidnight + std::int64_t{minute_et} * 60; }

feed::ChainRequest day_request(engine::market::DayNumber day = k20240308,
                               std::string root = "SPXW") {
  return feed::ChainRequest{.option_root = std::move(root),
                            .underlying = feed::underlying::Index{"SPX"},
                            .start = day,
                            .end = day,
                            .interval_minutes = 1,
                            .max_dte = 3660,
                            .session_start_minute = 570,
                            .session_end_minute = 960,
                            .rate = 0,
                            .dividend_yield = 0};
}

// "schema start end" per request, in UTC as the form writes them.
std::string render(const std::vector<FakeDatabento::Query>& queries) {
  std::ostringstream out;
  for (const auto& q : queries) {
    out << q.schema << " " << q.start_text << " " << q.end_text << "\n";
  }
  return out.str();
}

std::string render(const std::vector<engine::market::Snapshot>& chain) {
  return testing_support::chain_text(chain, k20240308);
}

// The bars of `chain` at `minutes`, rendered.
std::string render(const std::vector<engine::market::Snapshot>& chain,
                   std::initializer_list<int> minutes) {
  std::vector<engine::market::Snapshot> picked;
  for (const auto& bar : chain) {
    if (std::find(minutes.begin(), minutes.end(), bar.time.minute_et) != minutes.end()) {
      picked.push_back(bar);
    }
  }
  return render(picked);
}

// An instant in UTC as strftime writes it in `format`.
std::string utc_words(std::int64_t seconds, const char* format) {
  const std::time_t t = seconds;
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[48];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

// A refusal of a range reaching past the data the API holds, in its current form: `words`
// as the message, and the available end in the payload when given.
ScriptedAnswer past_the_available_end(const std::string& words,
                                      std::optional<std::int64_t> available_end) {
  const std::string payload =
      available_end ? R"({"dataset":"OPRA.PILLAR","available_end":")" +
                          utc_words(*available_end, "%Y-%m-%dT%H:%M:%S.000000000Z") + R"("})"
                    : "{}";
  return object_refusal(422, "data_start_after_available_end", words, payload);
}

class ClientTest : public ::testing::Test {
 protected:
  ClientTest()
      : client_(transport_, kKey,
                ClientOptions{.base_url = api_.base_url(), .sleeper = [this](milliseconds pause) {
                                pauses_.push_back(pause);
                              }}) {}

  // A call and a put of 4500 expiring on the day, quoted from bar 09:30 to bar 09:32 (each
  // record stamped at the end of its minute, the bar of that time) and quiet from then on
  // (cbbo-1m prints no record for a minute without a change).
  void hold_a_small_day() {
    api_.add("definition", kMidnight + 30, definition_line(11, "SPXW  240308C04500000", kMidnight));
    api_.add("definition", kMidnight + 30, definition_line(12, "SPXW  240308P04500000", kMidnight));
    for (int minute = 570; minute <= 572; ++minute) {
      api_.add("cbbo-1m", at(minute), quote_line(11, at(minute), 10, 11));
      api_.add("cbbo-1m", at(minute), quote_line(12, at(minute), 4, 5));
    }
  }

  FakeDatabento api_{kKey};
  const feed::http::AgentTransport transport_;
  std::vector<milliseconds> pauses_;
  Client client_;
};

TEST_F(ClientTest, PullsADayOfDefinitionsThenQuotesAsTheApiWritesThem) {
  // Definitions: a redefined id, a record without a symbol, another root, a blank line,
  // and one received the evening before, outside the day's range.
  api_.add("definition", kMidnight - 3600, definition_line(13, "SPXW  240308C04400000", 0));
  api_.add("definition", kMidnight, definition_line(11, "SPXW  240308C04490000", kMidnight));
  api_.add("definition", kMidnight, "");
  api_.add("definition", kMidnight + 1, definition_line(11, "SPXW  240308C04500000", kMidnight));
  api_.add("definition", kMidnight + 2, definition_line(12, "SPXW  240308P04500000", kMidnight));
  api_.add("definition", kMidnight + 3, R"({"hd":{"instrument_id":14,"rtype":19}})");
  api_.add("definition", kMidnight + 4, definition_line(15, "SPX   240308C04500000", kMidnight));
  api_.add("definition", kMidnight + 5, definition_line(16, "SPXW  240315P04510000", kMidnight));
  // Quotes: one stamped before the session, unknown ids, an empty bid side (the undefined
  // price), a record timed by its event only, a blank line, the session's last bar (stamped
  // 16:00:00) and the after-hours market stamped 16:01:00, which enters no bar.
  api_.add("cbbo-1m", at(569), quote_line(11, at(569), 9, 10));
  api_.add("cbbo-1m", at(570), quote_line(11, at(570), 10, 11));
  api_.add("cbbo-1m", at(570), quote_line(12, at(570), 4, 5));
  api_.add("cbbo-1m", at(570), quote_line(13, at(570), 1, 2));
  api_.add("cbbo-1m", at(570), quote_line(15, at(570), 1, 2));
  api_.add("cbbo-1m", at(570), quote_line(99, at(570), 1, 2));
  api_.add("cbbo-1m", at(570),
           R"({"ts_recv":")" + std::to_string(at(570)) +
               R"(000000000","hd":{"instrument_id":16},"levels":[{"bid_px":"9223372036854775807",)"
               R"("ask_px":"3000000000"}]})");
  api_.add("cbbo-1m", at(571), event_timed_quote_line(16, at(571), 2.5, 3));
  api_.add("cbbo-1m", at(571), "");
  api_.add("cbbo-1m", at(960), quote_line(11, at(960), 20, 21));
  api_.add("cbbo-1m", at(960), quote_line(12, at(960), 0.05, 0.1));
  api_.add("cbbo-1m", at(961), quote_line(11, at(961), 0.05, 0.95));
  api_.add("cbbo-1m", at(961), quote_line(12, at(961), 0.05, 0.95));
  api_.set_frame_bytes(300);  // many frames in each body

  const auto fetched = client_.snapshots(day_request());
  ASSERT_TRUE(fetched) << platform::json::to_text(fetched.error());
  // Every bar of the session from the first quote on, the quiet ones carrying the latest.
  ASSERT_EQ(fetched->snapshots.size(), 391u);
  EXPECT_EQ(render(fetched->snapshots, {570, 571, 959, 960}),
            "570 4506 [4500 0C 10/11] [4500 0P 4/5] [4510 7P 0/3]\n"
            "571 4506 [4500 0C 10/11] [4500 0P 4/5] [4510 7P 2.5/3]\n"
            "959 4506 [4500 0C 10/11] [4500 0P 4/5] [4510 7P 2.5/3]\n"
            "960 4520.43 [4500 0C 20/21] [4500 0P 0.05/0.1] [4510 7P 2.5/3]\n");
  EXPECT_FALSE(fetched->clamped);
  EXPECT_EQ(render(api_.queries()),
            "definition 2024-03-08T05:00:00Z 2024-03-09T05:00:00Z\n"
            "cbbo-1m 2024-03-08T14:30:00Z 2024-03-08T21:01:00Z\n");
  EXPECT_EQ(api_.problems(), std::vector<std::string>{});
  const auto requests = api_.server().requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body,
            "dataset=OPRA.PILLAR&symbols=SPXW.OPT&stype_in=parent&stype_out=instrument_id&"
            "schema=definition&start=2024-03-08T05%3A00%3A00Z&end=2024-03-09T05%3A00%3A00Z&"
            "encoding=json&compression=zstd");
  EXPECT_EQ(requests[0].header("authorization"), "Basic ZGItdGVzdC1rZXk6");
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(ClientTest, ADayWithoutContractsOfTheRootAsksForNoQuotes) {
  api_.add("definition", kMidnight, definition_line(11, "SPXW  240315C04500000", kMidnight));
  api_.add("definition", kMidnight, definition_line(12, "SPX   240308C04500000", kMidnight));
  feed::ChainRequest same_day_only = day_request();
  same_day_only.max_dte = 0;
  for (const feed::ChainRequest& request : {same_day_only, day_request(k20240308, "spxw")}) {
    const auto fetched = client_.snapshots(request);
    ASSERT_TRUE(fetched);
    EXPECT_TRUE(fetched->snapshots.empty());
  }
  EXPECT_EQ(render(api_.queries()),
            "definition 2024-03-08T05:00:00Z 2024-03-09T05:00:00Z\n"
            "definition 2024-03-08T05:00:00Z 2024-03-09T05:00:00Z\n");
  EXPECT_EQ(api_.queries()[1].symbols, "spxw.OPT");
}

TEST_F(ClientTest, EachDayRunsFromEasternMidnightToTheNext) {
  feed::ChainRequest spring = day_request(19791);  // 2024-03-09 to 2024-03-11
  spring.end = 19793;
  feed::ChainRequest autumn = day_request(20030);  // 2024-11-03
  for (const auto& request : {spring, autumn}) ASSERT_TRUE(client_.snapshots(request));
  EXPECT_EQ(render(api_.queries()),
            "definition 2024-03-09T05:00:00Z 2024-03-10T05:00:00Z\n"
            "definition 2024-03-10T05:00:00Z 2024-03-11T04:00:00Z\n"
            "definition 2024-03-11T04:00:00Z 2024-03-12T04:00:00Z\n"
            "definition 2024-11-03T04:00:00Z 2024-11-04T05:00:00Z\n");
}

TEST_F(ClientTest, NoDataAnswersAreEmptyDaysOnlyWhenTheirDetailSaysSo) {
  const struct {
    ScriptedAnswer answer;
    std::optional<ApiError> error;
  } cases[] = {
      {refusal(404, "No data found for the request"), std::nullopt},
      {refusal(416, "the range holds NO RECORDS"), std::nullopt},
      {refusal(422, "no data for SPXW.OPT"), std::nullopt},
      // The API's current form: the words are the `message` of an object `detail`.
      {object_refusal(422, "data_no_data", "No data found for the request (SPXW.OPT).",
                      R"({"dataset":"OPRA.PILLAR"})"),
       std::nullopt},
      {object_refusal(422, "data_start_after_available_end", "start is after the available end."),
       ApiError{422, "start is after the available end."}},
      {ScriptedAnswer{.status = 404, .body = "  no data \n"}, ApiError{404, "no data"}},
      {refusal(400, "no data"), ApiError{400, "no data"}},
  };
  for (const auto& c : cases) {
    api_.enqueue(c.answer);
    const auto fetched = client_.snapshots(day_request());
    if (c.error) {
      ASSERT_FALSE(fetched) << c.answer.body;
      EXPECT_EQ(fetched.error(), DatabentoError(*c.error));
    } else {
      ASSERT_TRUE(fetched) << c.answer.body;
      EXPECT_TRUE(fetched->snapshots.empty());
      EXPECT_FALSE(fetched->clamped);
    }
  }
  EXPECT_EQ(api_.queries().size(), 7u);  // no quotes asked after an empty definitions day
}

TEST_F(ClientTest, RateLimitsAndUnavailabilityAreRetriedThreeTimesWithGrowingPauses) {
  hold_a_small_day();
  api_.enqueue(refusal(429, "Too many requests"));
  const auto after_429 = client_.snapshots(day_request());
  ASSERT_TRUE(after_429);
  EXPECT_EQ(after_429->snapshots.size(), 391u);
  EXPECT_EQ(pauses_, std::vector<milliseconds>{milliseconds(500)});

  pauses_.clear();
  for (std::uint16_t status : {502, 504, 503}) api_.enqueue(refusal(status, "busy"));
  ASSERT_TRUE(client_.snapshots(day_request()));  // the third retry succeeds
  for (int i = 0; i < 4; ++i) api_.enqueue(ScriptedAnswer{.status = 503, .body = " Busy \n"});
  const auto after_four_503 = client_.snapshots(day_request());
  ASSERT_FALSE(after_four_503);
  EXPECT_EQ(after_four_503.error(), DatabentoError(ApiError{503, "Busy"}));
  EXPECT_EQ(pauses_,
            (std::vector<milliseconds>{milliseconds(500), milliseconds(1000), milliseconds(1500),
                                       milliseconds(500), milliseconds(1000), milliseconds(1500)}));
}

// A 429 or 503 whose Retry-After asks for longer than the pause pauses that long, given
// in seconds or as an HTTP-date; it never pauses less than the pause. At most 60 s at once
// and 120 s in all for one request: a longer wait is not waited, and the request fails
// with the status at once.
TEST_F(ClientTest, RetryAfterIsWaitedWithinItsBounds) {
  const auto limited = [](std::uint16_t status, std::string value) {
    ScriptedAnswer answer = refusal(status, "Too many requests.");
    answer.headers.push_back({"Retry-After", std::move(value)});
    return answer;
  };
  const ApiError refused{429, "Too many requests."};
  const struct {
    const char* what;
    std::vector<ScriptedAnswer> answers;
    std::vector<milliseconds> pauses;
    std::optional<ApiError> error;
  } cases[] = {
      {"2 s", {limited(429, "2")}, {milliseconds(2000)}, std::nullopt},
      {"5 s, three times",
       {limited(503, "5"), limited(503, "5"), limited(503, "5")},
       {milliseconds(5000), milliseconds(5000), milliseconds(5000)},
       std::nullopt},
      {"less than the pause",
       {limited(429, "0"), limited(429, "1")},
       {milliseconds(500), milliseconds(1000)},
       std::nullopt},
      {"on a 502", {limited(502, "5")}, {milliseconds(500)}, std::nullopt},
      {"unreadable", {limited(429, "soon")}, {milliseconds(500)}, std::nullopt},
      {"60 s at once", {limited(429, "60")}, {milliseconds(60'000)}, std::nullopt},
      {"61 s at once", {limited(429, "61")}, {}, refused},
      {"past 120 s in all",
       {limited(429, "60"), limited(429, "60"), limited(429, "1")},
       {milliseconds(60'000), milliseconds(60'000)},
       refused},
  };
  for (const auto& c : cases) {
    pauses_.clear();
    for (const ScriptedAnswer& answer : c.answers) api_.enqueue(answer);
    const std::size_t asked = api_.queries().size();
    const auto answer = client_.stream(day_request(), "cbbo-1m", at(570), at(961));
    EXPECT_EQ(pauses_, c.pauses) << c.what;
    if (c.error) {
      ASSERT_FALSE(answer) << c.what;
      EXPECT_EQ(answer.error(), DatabentoError(*c.error)) << c.what;
    } else {
      EXPECT_TRUE(answer) << c.what;
    }
    EXPECT_EQ(api_.queries().size() - asked, c.answers.size() + (c.error ? 0 : 1)) << c.what;
  }

  // An HTTP-date 30 s ahead, by the clock.
  pauses_.clear();
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  api_.enqueue(limited(429, utc_words(now + 30, "%a, %d %b %Y %H:%M:%S GMT")));
  ASSERT_TRUE(client_.stream(day_request(), "cbbo-1m", at(570), at(961)));
  ASSERT_EQ(pauses_.size(), 1u);
  EXPECT_GT(pauses_[0], milliseconds(25'000));
  EXPECT_LE(pauses_[0], milliseconds(30'000));
}

// Regression: an empty sleeper in the options threw std::bad_function_call on the first retry.
TEST(Client, AnEmptySleeperPausesForReal) {
  FakeDatabento api(kKey);
  api.enqueue(refusal(429, "Too many requests"));
  const feed::http::AgentTransport transport;
  const Client client(transport, kKey, ClientOptions{.base_url = api.base_url(), .sleeper = {}});
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(client.snapshots(day_request()));
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(500));
  EXPECT_EQ(api.queries().size(), 2u);
}

TEST_F(ClientTest, AClampedDayIsReportedAsCutShort) {
  hold_a_small_day();
  // The API holds data up to 09:32 Eastern and names that time in the message of its
  // refusals' object detail; the quotes stop with the range that is left, which holds the
  // records stamped 09:30 and 09:31: bars 09:30 and 09:31.
  api_.set_available_until(at(572));
  const auto fetched = client_.snapshots(day_request());
  ASSERT_TRUE(fetched) << platform::json::to_text(fetched.error());
  EXPECT_TRUE(fetched->clamped);
  EXPECT_EQ(render(fetched->snapshots),
            "570 4506 [4500 0C 10/11] [4500 0P 4/5]\n"
            "571 4506 [4500 0C 10/11] [4500 0P 4/5]\n");
  EXPECT_EQ(render(api_.queries()),
            "definition 2024-03-08T05:00:00Z 2024-03-09T05:00:00Z\n"
            "definition 2024-03-08T05:00:00Z 2024-03-08T14:31:59Z\n"
            "cbbo-1m 2024-03-08T14:30:00Z 2024-03-08T21:01:00Z\n"
            "cbbo-1m 2024-03-08T14:30:00Z 2024-03-08T14:31:59Z\n");
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(ClientTest, ARangeIsClampedAtMostThreeTimesPerRequest) {
  const std::int64_t start = at(570);
  const std::int64_t end = at(962);
  const auto naming = [](std::int64_t seconds) {
    return refusal(422, "data ends at " + utc_words(seconds, "%Y-%m-%d %H:%M:%S"));
  };
  // Three clamps and a retry in between succeed; a fourth clamp fails.
  api_.enqueue(naming(at(900)));
  api_.enqueue(refusal(503, "busy"));
  api_.enqueue(naming(at(800)));
  api_.enqueue(naming(at(700)));
  const auto three = client_.stream(day_request(), "cbbo-1m", start, end);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->end, at(700) - 1);
  for (std::int64_t minute : {900, 800, 700, 600}) api_.enqueue(naming(at(minute)));
  const auto four = client_.stream(day_request(), "cbbo-1m", start, end);
  ASSERT_FALSE(four);
  EXPECT_EQ(four.error(), DatabentoError(ApiError{422, "data ends at 2024-03-08 15:00:00"}));
  // A time outside the range, or a refusal without one, fails at once.
  api_.enqueue(naming(at(500)));
  EXPECT_FALSE(client_.stream(day_request(), "cbbo-1m", start, end));
  api_.enqueue(refusal(422, "the end is after the available range"));
  EXPECT_FALSE(client_.stream(day_request(), "cbbo-1m", start, end));
  const auto queries = api_.queries();
  ASSERT_EQ(queries.size(), 11u);
  std::string ends;
  for (const auto& q : queries) ends += q.end_text.substr(11, 8) + " ";
  EXPECT_EQ(ends,
            "21:02:00 19:59:59 19:59:59 18:19:59 16:39:59 "  // retried, then clamped twice
            "21:02:00 19:59:59 18:19:59 16:39:59 "           // the fourth clamp refused
            "21:02:00 21:02:00 ");
}

// Where a refusal names the dataset's available end (in its payload, or in its words
// after "available end"), that time counts, not the query's own time that the words name
// first. At or before the range's start, or leaving nothing of it once clamped, the answer
// covers none of the range; inside it, the range is clamped; past it, or where no
// available end is named and the first time does not fall inside, the refusal fails.
TEST_F(ClientTest, AnAvailableEndAtOrBeforeTheStartCoversNoneOfTheRange) {
  const std::int64_t start = at(570);
  const std::int64_t end = at(962);
  const auto in_words = [](std::int64_t seconds) {
    return utc_words(seconds, "%Y-%m-%d %H:%M:%S+00:00");
  };
  const std::string starts = "`start` in query ('" + in_words(start) +
                             "') was after the available end of dataset OPRA.PILLAR";
  const std::string ends =
      "`end` in query ('" + in_words(end) + "') was after the available end of dataset OPRA.PILLAR";
  const auto words = [&](const std::string& query, std::int64_t available) {
    return query + " ('" + in_words(available) + "').";
  };
  const struct {
    const char* what;
    ScriptedAnswer answer;
    std::optional<std::int64_t> covered_to;  // nothing: the refusal fails
  } cases[] = {
      {"before the start", past_the_available_end(words(starts, at(300)), at(300)), start},
      {"at the start", past_the_available_end(words(starts, start), start), start},
      {"a second after the start", past_the_available_end(words(starts, start + 1), start + 1),
       start},
      {"before the start, in the words only",
       past_the_available_end(words(starts, at(300)), std::nullopt), start},
      {"before the start in the payload, inside in the words",
       past_the_available_end(words(ends, at(900)), at(300)), start},
      {"inside", past_the_available_end(words(ends, at(900)), at(900)), at(900) - 1},
      {"inside, in the words only", past_the_available_end(words(ends, at(900)), std::nullopt),
       at(900) - 1},
      {"past the end", past_the_available_end(words(ends, at(1000)), at(1000)), std::nullopt},
      {"named nowhere", past_the_available_end(starts + ".", std::nullopt), std::nullopt},
  };
  for (const auto& c : cases) {
    api_.enqueue(c.answer);
    const std::size_t asked = api_.queries().size();
    const auto answer = client_.stream(day_request(), "cbbo-1m", start, end);
    if (!c.covered_to) {
      ASSERT_FALSE(answer) << c.what;
      EXPECT_EQ(answer.error(), DatabentoError(ApiError{422, detail_of(c.answer.body)})) << c.what;
      continue;
    }
    ASSERT_TRUE(answer) << c.what << ": " << platform::json::to_text(answer.error());
    EXPECT_EQ(answer->end, *c.covered_to) << c.what;
    // Covering none, the answer has no lines and nothing more is asked; clamped, the range
    // that is left is asked for.
    const bool clamped = *c.covered_to != start;
    EXPECT_EQ(answer->lines.has_value(), clamped) << c.what;
    EXPECT_EQ(api_.queries().size() - asked, clamped ? 2u : 1u) << c.what;
  }
  EXPECT_TRUE(pauses_.empty());
}

// The API holds definitions up to 05:00 Eastern of March 8 and no quotes of that day yet:
// it refuses the day's quotes, and the definitions of March 9, a day still to come, as
// starting after the available end. Both ranges are cut short at their start: no bars,
// and the window is reported cut short.
TEST_F(ClientTest, DaysPastThePublishedEndAreCutShortAtTheirStart) {
  hold_a_small_day();
  api_.set_available_until(at(300));
  feed::ChainRequest two_days = day_request();
  two_days.end = k20240308 + 1;
  const auto fetched = client_.snapshots(two_days);
  ASSERT_TRUE(fetched) << platform::json::to_text(fetched.error());
  EXPECT_TRUE(fetched->clamped);
  EXPECT_TRUE(fetched->snapshots.empty());
  EXPECT_EQ(render(api_.queries()),
            "definition 2024-03-08T05:00:00Z 2024-03-09T05:00:00Z\n"
            "definition 2024-03-08T05:00:00Z 2024-03-08T09:59:59Z\n"
            "cbbo-1m 2024-03-08T14:30:00Z 2024-03-08T21:01:00Z\n"
            "definition 2024-03-09T05:00:00Z 2024-03-10T05:00:00Z\n");
}

TEST_F(ClientTest, BrokenAnswersEndTheFetchWithTheirError) {
  hold_a_small_day();
  const std::string body = testing_support::zstd_frames(
      definition_line(11, "SPXW  240308C04500000", kMidnight) + "\n" + std::string(200, ' '));
  const std::string url = api_.base_url() + "/v0/timeseries.get_range";
  const struct {
    ScriptedAnswer answer;
    DatabentoError error;
  } cases[] = {
      {ScriptedAnswer{.body = testing_support::zstd_frames("{\"hd\":{\"instrument_id\":1}}\n{")},
       ParseError{"EOF while parsing an object at line 1 column 1"}},
      {ScriptedAnswer{.body = body.substr(0, body.size() - 4)},
       UnreachableError{url, "incomplete frame"}},
      {refusal(401, "Authentication failed."), ApiError{401, "Authentication failed."}},
      // A few hundred KiB that expand to one line of 2 GiB: refused at 1 MiB, not buffered.
      {ScriptedAnswer{.body = testing_support::zstd_run('a', std::uint64_t{2} << 30)},
       ParseError{"a line of the answer is longer than 1 MiB"}},
  };
  for (const auto& c : cases) {
    api_.enqueue(c.answer);
    const auto fetched = client_.snapshots(day_request());
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), c.error) << platform::json::to_text(fetched.error());
  }
}

TEST_F(ClientTest, ARequestThatFailsItsCheckSendsNothing) {
  feed::ChainRequest backwards = day_request();
  backwards.end = backwards.start - 1;
  const auto fetched = client_.snapshots(backwards);
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error(), DatabentoError(RequestError{"end date precedes start date"}));
  EXPECT_TRUE(api_.server().requests().empty());
}

TEST(Client, SendsTheKeyOnlyOverHttps) {
  const feed::http::AgentTransport transport;
  const Client client(transport, kKey, ClientOptions{.base_url = "http://hist.example.test"});
  const auto fetched = client.snapshots(day_request());
  ASSERT_FALSE(fetched);
  ASSERT_TRUE(std::holds_alternative<RequestError>(fetched.error()));
  EXPECT_EQ(std::get<RequestError>(fetched.error()).message.find(kKey), std::string::npos);
}

TEST(Client, AnUnreachableApiIsReportedWithItsUrl) {
  std::string base;
  {
    const FakeDatabento gone(kKey);
    base = gone.base_url();
  }
  const feed::http::AgentTransport transport;
  const Client client(transport, kKey, ClientOptions{.base_url = base});
  const auto fetched = client.snapshots(day_request());
  ASSERT_FALSE(fetched);
  const auto* unreachable = std::get_if<UnreachableError>(&fetched.error());
  ASSERT_NE(unreachable, nullptr);
  EXPECT_EQ(unreachable->url, base + "/v0/timeseries.get_range");
  EXPECT_NE(unreachable->cause.find("refused"), std::string::npos) << unreachable->cause;
}

}  // namespace
}  // namespace databento
