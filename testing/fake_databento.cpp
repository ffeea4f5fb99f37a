/*
 * Fakes a historical market-data HTTP API for tests. Every request to server_ goes to answer. It
 * first requires the key in a Basic authorization header, then handles either a bare GET of the
 * dataset list or a form-encoded range query, which check parses into a Query. A query is
 * answered, in order, by the next scripted answer, an active rate limit, an availability refusal,
 * or else the held lines of its schema inside its window, compressed by zstd_frames. Every setter
 * and reader takes mutex_, as answer does before touching shared state.
 */
#include "testing/fake_databento.h"

#include <ctime>
#include <utility>

#include "testing/zstd_frames.h"

namespace testing_support::fake_databento {
namespace {

// The only target check accepts for queries; requests for kDatasetsPath take the list branch in
// answer instead.
constexpr std::string_view kPath = "/v0/timeseries.get_range";
constexpr std::string_view kDatasetsPath = "/v0/metadata.list_datasets";
// The form's keys, in the one order check accepts; the indexes into `values` in check follow this
// array.
constexpr std::string_view kPairs[] = {"dataset", "symbols", "stype_in", "stype_out",  "schema",
                                       "start",   "end",     "encoding", "compression"};

// An encoder of our own, so that the check does not lean on the client's.
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each group of up to three bytes is packed into 24 bits, with missing bytes as zero. Only n + 1
  // of its four characters come from the alphabet and the rest are '=', so two bytes give three
  // characters and one '='.
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = 0;
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    for (std::size_t k = 0; k < 3; ++k) {
      group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return out;
}

bool unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Anything else, including 'a' to 'f', makes decoded refuse the value.
  return -1;  // lower-case digits are not what the API is sent
}

// A percent-encoded value: unreserved bytes as they are, every other one as %XX.
std::optional<std::string> decoded(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (unreserved(value[i])) {
      out += value[i];
      continue;
    }
    // Every other character must be a '%' with two more characters after it; a '%' among the last
    // two characters fails.
    if (value[i] != '%' || i + 2 >= value.size()) return std::nullopt;
    const int high = hex_digit(value[i + 1]);
    const int low = hex_digit(value[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char byte = static_cast<char>(high * 16 + low);
    // A %XX whose byte is unreserved is refused, so a client that encodes a letter or a digit
    // fails the check.
    if (unreserved(byte)) return std::nullopt;  // encoded without need
    out += byte;
    i += 2;
  }
  return out;
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Only quotes and backslashes are escaped; every other byte is copied as it is.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string formatted(std::int64_t seconds, const char* format) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  // Room for either format used below, which fill 25 and 30 characters.
  char text[48];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

// A time as the API's messages write it: "2025-02-20 13:00:00+00:00".
std::string message_time(std::int64_t seconds) {
  return formatted(seconds, "%Y-%m-%d %H:%M:%S+00:00");
}

// A time as the payloads of its refusals write it: "2025-02-20T13:00:00.000000000Z".
std::string payload_time(std::int64_t seconds) {
  return formatted(seconds, "%Y-%m-%dT%H:%M:%S.000000000Z");
}

// The payload of a refusal of `query` for data past `available_end`.
std::string availability_payload(const FakeDatabento::Query& query, std::int64_t available_end) {
  return "{\"dataset\":" + json_string(query.dataset) +
         ",\"start\":" + json_string(payload_time(query.start)) +
         ",\"end\":" + json_string(payload_time(query.end)) +
         ",\"available_start\":\"2023-03-28T00:00:00.000000000Z\",\"available_end\":" +
         json_string(payload_time(available_end)) + "}";
}

}  // namespace

// The plain refusal shape: a JSON object whose "detail" is a string.
ScriptedAnswer refusal(std::uint16_t status, std::string_view detail) {
  return ScriptedAnswer{.status = status,
                        .headers = {{"Content-Type", "application/json"}},
                        .body = "{\"detail\":" + json_string(detail) + "}"};
}

// `payload` is inserted unquoted, so it must already be JSON text; status_code repeats the HTTP
// status.
ScriptedAnswer object_refusal(std::uint16_t status, std::string_view case_name,
                              std::string_view message, std::string_view payload) {
  return ScriptedAnswer{
      .status = status,
      .headers = {{"Content-Type", "application/json"}},
      .body = "{\"detail\":{\"case\":" + json_string(case_name) + ",\"message\":" +
              json_string(message) + ",\"status_code\":" + std::to_string(status) +
              ",\"docs\":\"https://databento.com/docs/api-reference-historical\",\"payload\":" +
              std::string(payload) + "}}"};
}

std::int64_t utc_seconds(const std::string& text) {
  std::tm parts{};
  char zone = 0;
  // Accepts only the exact 20-character form, for example "2025-02-20T13:00:00Z". The size test
  // rejects any trailing text that sscanf would ignore.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon,
                  &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zone) != 7 ||
      zone != 'Z' || text.size() != 20) {
    return -1;
  }
  // struct tm counts years from 1900 and months from 0; timegm then reads the fields as UTC.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return timegm(&parts);
}

FakeDatabento::FakeDatabento(std::string key) : key_(std::move(key)) {
  // The server's one handler; every request, valid or not, is answered by answer.
  server_.respond([this](const RecordedRequest& request) { return answer(request); });
}

void FakeDatabento::add(std::string_view schema, std::int64_t utc_seconds, std::string line) {
  std::lock_guard lock(mutex_);
  // Lines are kept in the order added and are never removed, so a line matches every later query
  // whose window covers it.
  held_.push_back(Held{std::string(schema), utc_seconds, std::move(line)});
}

void FakeDatabento::set_frame_bytes(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  frame_bytes_ = bytes;
}

void FakeDatabento::set_available_until(std::int64_t utc_seconds) {
  std::lock_guard lock(mutex_);
  available_until_ = utc_seconds;
}

void FakeDatabento::enqueue(ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  scripted_.push_back(std::move(answer));
}

void FakeDatabento::limit_for(std::chrono::seconds wait, std::uint16_t status) {
  std::lock_guard lock(mutex_);
  // `until` stays empty here, so the limit's window starts at the first query that reaches
  // limited, not at this call.
  limit_ = Limit{.wait = wait, .status = status, .until = std::nullopt};
}

void FakeDatabento::pass_time(std::chrono::milliseconds time) {
  std::lock_guard lock(mutex_);
  // Moves only the clock that limited reads, so a test can end a limit without waiting.
  passed_ += time;
}

// Called only from answer with mutex_ held. With a 30 s wait, the first query sets until to now +
// 30 s. A query 2.5 s later is refused with Retry-After of 28 (27.5 rounded up). Once now reaches
// until, the limit is dropped and later queries are served.
std::optional<ScriptedAnswer> FakeDatabento::limited() {
  if (!limit_) return std::nullopt;
  const auto now = std::chrono::steady_clock::now() + passed_;
  if (!limit_->until) limit_->until = now + limit_->wait;
  if (now >= *limit_->until) {
    limit_.reset();
    return std::nullopt;
  }
  const auto left = std::chrono::ceil<std::chrono::seconds>(*limit_->until - now);
  ScriptedAnswer refused = refusal(
      limit_->status, limit_->status == 429 ? "Too many requests." : "Service unavailable.");
  refused.headers.push_back({"Retry-After", std::to_string(left.count())});
  return refused;
}

void FakeDatabento::set_datasets(std::vector<std::string> datasets) {
  std::lock_guard lock(mutex_);
  datasets_ = std::move(datasets);
}

std::size_t FakeDatabento::dataset_lists() const {
  std::lock_guard lock(mutex_);
  return dataset_lists_;
}

std::vector<FakeDatabento::Query> FakeDatabento::queries() const {
  std::lock_guard lock(mutex_);
  return queries_;
}

std::vector<std::string> FakeDatabento::problems() const {
  std::lock_guard lock(mutex_);
  return problems_;
}

// Answers the first problem found, or nullopt for a well-formed query. It reads no shared state,
// so answer calls it before taking the lock.
std::optional<std::string> FakeDatabento::check(const RecordedRequest& request,
                                                Query& query) const {
  if (request.method != "POST" || request.target != kPath) {
    return "not a POST of " + std::string(kPath) + ": " + request.method + " " + request.target;
  }
  if (request.header("content-type") != "application/x-www-form-urlencoded") {
    return "not a form";
  }
  std::vector<std::string_view> pairs;
  // Empty pieces are kept, so an empty body or a trailing '&' changes the count and fails the
  // check of nine pairs.
  for (std::string_view rest = request.body;;) {
    const std::size_t amp = rest.find('&');
    pairs.push_back(rest.substr(0, amp));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  if (pairs.size() != std::size(kPairs)) return "not nine pairs: " + request.body;
  std::vector<std::string> values;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const std::size_t eq = pairs[i].find('=');
    // Each key must match kPairs at the same position; a reordered form is refused.
    if (eq == std::string_view::npos || pairs[i].substr(0, eq) != kPairs[i]) {
      return "expected the pair " + std::string(kPairs[i]) + " in " + request.body;
    }
    auto value = decoded(pairs[i].substr(eq + 1));
    if (!value) return "badly encoded " + std::string(kPairs[i]) + " in " + request.body;
    values.push_back(std::move(*value));
  }
  // Positions 2, 3, 7 and 8 are fixed by the protocol; the others fill the Query.
  if (values[2] != "parent" || values[3] != "instrument_id" || values[7] != "json" ||
      values[8] != "zstd") {
    return "unexpected fixed values: " + request.body;
  }
  query = Query{.dataset = values[0],
                .symbols = values[1],
                .schema = values[4],
                .start_text = values[5],
                .end_text = values[6],
                .start = utc_seconds(values[5]),
                .end = utc_seconds(values[6])};
  // A -1 from utc_seconds fails here, as does a window whose start is not strictly before its end.
  if (query.start < 0 || query.end < 0 || query.start >= query.end) {
    return "a bad range: " + request.body;
  }
  return std::nullopt;
}

ScriptedAnswer FakeDatabento::answer(const RecordedRequest& request) {
  // Exactly one authorization header, holding the key as the user name with an empty password,
  // encoded by this file's own base64.
  const bool authorized = request.header_count("authorization") == 1 &&
                          request.header("authorization") == "Basic " + base64(key_ + ":");
  const bool lists_datasets = request.target == kDatasetsPath;
  Query query;
  std::optional<std::string> problem;
  if (lists_datasets) {
    if (request.method != "GET" || !request.body.empty()) {
      problem = "not a bare GET of the datasets";
    }
  } else {
    problem = check(request, query);
  }
  std::lock_guard lock(mutex_);
  // Authorization is checked first, so a request that is both unauthorized and malformed is
  // recorded only as unauthorized.
  if (!authorized) {
    problems_.push_back("not authorized with the key");
    return refusal(401, "Authentication failed.");
  }
  if (lists_datasets && !problem) {
    ++dataset_lists_;
    // Scripted answers form one queue shared with queries, served in the order enqueued; a list
    // request takes the next one ahead of the dataset names.
    if (next_scripted_ < scripted_.size()) return scripted_[next_scripted_++];
    std::string list;
    for (const std::string& name : datasets_) list += (list.empty() ? "" : ",") + json_string(name);
    return ScriptedAnswer{
        .status = 200, .headers = {{"Content-Type", "application/json"}}, .body = "[" + list + "]"};
  }
  // A malformed list request also ends here, as a 400 naming its problem.
  if (problem) {
    problems_.push_back(*problem);
    return refusal(400, *problem);
  }
  // Recorded before any scripted, limited or availability answer, so queries() includes refused
  // queries.
  queries_.push_back(query);
  if (next_scripted_ < scripted_.size()) return scripted_[next_scripted_++];
  if (auto refused = limited()) return *refused;
  // With an availability end T, a query starting at or after T gets this refusal. A query over [T
  // - 3600, T] passes both tests, while [T - 3600, T + 1] gets the end refusal below.
  if (available_until_ && query.start >= *available_until_) {
    // The message names the query's own start first.
    return object_refusal(422, "data_start_after_available_end",
                          "`start` in query ('" + message_time(query.start) +
                              "') was after the available end of dataset " + query.dataset + " ('" +
                              message_time(*available_until_) + "').",
                          availability_payload(query, *available_until_));
  }
  if (available_until_ && query.end > *available_until_) {
    return object_refusal(
        422, "data_end_after_available_end",
        "The dataset " + query.dataset + " has data available up to '" +
            message_time(*available_until_) + "'. The `end` in the query ('" +
            message_time(query.end) +
            "') is after the available range. Try requesting with an earlier `end`.",
        availability_payload(query, *available_until_));
  }
  std::string text;
  // Matching lines are joined in the order added, each followed by a newline, over the half-open
  // window [start, end).
  for (const Held& held : held_) {
    if (held.schema == query.schema && held.utc_seconds >= query.start &&
        held.utc_seconds < query.end) {
      text += held.line + "\n";
    }
  }
  // A query that matches no line gets a 200 with an empty body rather than an empty frame.
  return ScriptedAnswer{.status = 200,
                        .headers = {{"Content-Type", "application/json"}},
                        .body = text.empty() ? "" : zstd_frames(text, frame_bytes_)};
}

}  // namespace testing_support::fake_databento
