#include "feed/http/transfer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "feed/http/basic_auth.h"

namespace feed::http {
namespace {

using Clock = std::chrono::steady_clock;

// The reader may fall this far behind before the transfer pauses.
constexpr std::size_t kPauseAt = 4 * 1024 * 1024;
// The longest the client waits for its sockets before it is driven again.
constexpr std::chrono::milliseconds kLongestPoll{100};
// libcurl's receive buffer; large chunks keep a fast body cheap to move.
constexpr long kReceiveBuffer = 256 * 1024;

// A header line of a head as libcurl hands it over ("Name: value\r\n"); nothing for a line
// that is not a field.
std::optional<HttpHeader> header_field(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  const std::size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(colon + 1);
  const auto is_space = [](char c) { return c == ' ' || c == '\t'; };
  while (!value.empty() && is_space(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_space(value.back())) value.remove_suffix(1);
  return HttpHeader{std::string(line.substr(0, colon)), std::string(value)};
}

std::string duration_text(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
  return std::to_string(duration.count()) + " ms";
}

class Transfer final : public ByteSource {
 public:
  Transfer(std::shared_ptr<Agent> agent, Agent::Connection connection, StopSignal stop)
      : agent_(std::move(agent)), connection_(connection), stop_(stop) {
    error_[0] = '\0';
  }
  ~Transfer() override { finish(); }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Configures the handle, sends the request and waits for the head.
  std::expected<std::uint16_t, std::string> start(const HttpRequest& request);

  std::expected<std::size_t, std::string> read(std::span<char> out) override;

  // The header fields of the final head, once start() has seen it.
  std::vector<HttpHeader> take_headers() { return std::move(answer_headers_); }

 private:
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  bool has_pending() const { return pending_from_ < pending_.size(); }
  // Runs the transfer until ready() holds, it ends, or the phase's deadline passes.
  template <class Ready>
  void drive(Ready ready);
  // When the phase under way (or the whole exchange) must be over.
  Clock::time_point deadline() const;
  std::optional<Clock::time_point> exchange_deadline() const;
  std::string client_failure() const;
  void finish();

  std::shared_ptr<Agent> agent_;
  Agent::Connection connection_;
  const StopSignal stop_;
  bool attached_ = false;
  curl_slist* headers_ = nullptr;
  std::vector<HttpHeader> answer_headers_;  // of the head being received, then of the final one
  char error_[CURL_ERROR_SIZE];

  Clock::time_point started_;
  std::optional<Clock::time_point> sent_;  // when the request went out
  std::optional<Clock::time_point> head_;  // when the head was complete
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  std::optional<std::string> failure_;  // ours: a time-out, or the multi interface failing

  std::string pending_;  // body bytes received and not yet read
  std::size_t pending_from_ = 0;
  bool paused_ = false;
};

std::size_t Transfer::on_body(char* data, std::size_t, std::size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  if (transfer.pending_.size() - transfer.pending_from_ >= kPauseAt) {
    transfer.paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (transfer.pending_from_ >= kPauseAt) {
    transfer.pending_.erase(0, transfer.pending_from_);
    transfer.pending_from_ = 0;
  }
  transfer.pending_.append(data, count);
  return count;
}

std::size_t Transfer::on_header(char* data, std::size_t, std::size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  if (transfer.head_) return count;  // trailers
  const std::string_view line(data, count);
  const bool blank = count <= 2 && (count == 0 || data[0] == '\r' || data[0] == '\n');
  if (blank) {
    long status = 0;
    curl_easy_getinfo(transfer.connection_.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200) transfer.head_ = Clock::now();  // 1xx heads are interim
  } else if (line.starts_with("HTTP/")) {
    transfer.answer_headers_.clear();  // a new head: an interim one's fields are not the answer's
  } else if (auto field = header_field(line)) {
    transfer.answer_headers_.push_back(std::move(*field));
  }
  return count;
}

int Transfer::on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(self)->stop_.raised() ? 1 : 0;  // non-zero ends the transfer
}

std::expected<std::uint16_t, std::string> Transfer::start(const HttpRequest& request) {
  CURL* easy = connection_.easy;
  const AgentSettings& settings = agent_->settings();
  curl_easy_reset(easy);
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Always set, so that libcurl never falls back on the proxy variables itself.
  curl_easy_setopt(easy, CURLOPT_PROXY, settings.proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY, settings.no_proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(settings.connect_timeout.count()));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);

  if (request.form) {
    headers_ = curl_slist_append(headers_, "content-type: application/x-www-form-urlencoded");
  }
  if (request.basic_user) {
    const std::string header = "authorization: " + basic_authorization(*request.basic_user);
    headers_ = curl_slist_append(headers_, header.c_str());
  }
  headers_ = curl_slist_append(headers_, "Expect:");  // no 100-continue round trip
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_);
  if (request.form) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.form->size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.form->data());
  }

  started_ = Clock::now();
  if (const CURLMcode code = curl_multi_add_handle(connection_.multi, easy); code != CURLM_OK) {
    return std::unexpected(std::string(curl_multi_strerror(code)));
  }
  attached_ = true;
  drive([this] { return head_.has_value(); });
  if (failure_) return std::unexpected(*failure_);
  if (!head_) {
    if (done_ && result_ != CURLE_OK) return std::unexpected(client_failure());
    return std::unexpected(std::string("the server ended the exchange without a response head"));
  }
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return static_cast<std::uint16_t>(std::clamp(status, 0L, 65535L));
}

std::optional<Clock::time_point> Transfer::exchange_deadline() const {
  const auto& limit = agent_->settings().exchange_timeout;
  if (!limit) return std::nullopt;
  return started_ + *limit;
}

Clock::time_point Transfer::deadline() const {
  const AgentSettings& settings = agent_->settings();
  // Until the request is seen going out, libcurl's connect time-out bounds the wait.
  const Clock::time_point phase =
      head_ ? *head_ + settings.body_timeout
            : sent_.value_or(started_ + settings.connect_timeout) + settings.head_timeout;
  const std::optional<Clock::time_point> exchange = exchange_deadline();
  return exchange ? std::min(phase, *exchange) : phase;
}

template <class Ready>
void Transfer::drive(Ready ready) {
  while (!ready() && !done_ && !failure_) {
    int running = 0;
    if (const CURLMcode code = curl_multi_perform(connection_.multi, &running); code != CURLM_OK) {
      failure_ = curl_multi_strerror(code);
      return;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(connection_.multi, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        done_ = true;
        result_ = message->data.result;
      }
    }
    if (ready() || done_) return;
    const auto now = Clock::now();
    if (!sent_) {
      curl_off_t pretransfer = 0;
      curl_easy_getinfo(connection_.easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
      if (pretransfer > 0) sent_ = now;
    }
    const Clock::time_point until = deadline();
    if (now >= until) {
      const AgentSettings& settings = agent_->settings();
      const std::optional<Clock::time_point> exchange = exchange_deadline();
      if (exchange && now >= *exchange) {
        failure_ = "timeout: the answer did not arrive whole within " +
                   duration_text(*settings.exchange_timeout);
      } else {
        failure_ =
            head_
                ? "timeout: the body did not arrive within " + duration_text(settings.body_timeout)
                : "timeout: no response head within " + duration_text(settings.head_timeout);
      }
      finish();
      return;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
    // The progress callback, which sees a stop, runs only when the client is driven.
    const int wait_ms =
        static_cast<int>(std::clamp<long long>(wait.count() + 1, 1, kLongestPoll.count()));
    curl_multi_poll(connection_.multi, nullptr, 0, wait_ms, nullptr);
  }
}

std::string Transfer::client_failure() const {
  if (result_ == CURLE_ABORTED_BY_CALLBACK) return kStoppedText;
  std::string text = error_[0] != '\0' ? error_ : curl_easy_strerror(result_);
  if (result_ == CURLE_COULDNT_CONNECT || result_ == CURLE_RECV_ERROR ||
      result_ == CURLE_SEND_ERROR) {
    // libcurl's own words for a refused connection do not say "refused"; the system's do.
    long os_error = 0;
    curl_easy_getinfo(connection_.easy, CURLINFO_OS_ERRNO, &os_error);
    if (os_error != 0) {
      const std::string system_text = std::system_category().message(static_cast<int>(os_error));
      if (text.find(system_text) == std::string::npos) text += " (" + system_text + ")";
    }
  }
  if (result_ == CURLE_OPERATION_TIMEDOUT) text = "timeout: " + text;
  return text;
}

std::expected<std::size_t, std::string> Transfer::read(std::span<char> out) {
  for (;;) {
    if (has_pending()) {
      const std::size_t n = std::min(out.size(), pending_.size() - pending_from_);
      std::memcpy(out.data(), pending_.data() + pending_from_, n);
      pending_from_ += n;
      if (pending_from_ == pending_.size()) {
        pending_.clear();
        pending_from_ = 0;
        if (paused_ && attached_) {
          paused_ = false;
          curl_easy_pause(connection_.easy, CURLPAUSE_CONT);
        }
      }
      return n;
    }
    if (failure_) return std::unexpected(*failure_);
    if (done_) {
      if (result_ != CURLE_OK) return std::unexpected(client_failure());
      finish();
      return 0;
    }
    drive([this] { return has_pending(); });
  }
}

void Transfer::finish() {
  if (attached_) {
    curl_multi_remove_handle(connection_.multi, connection_.easy);
    attached_ = false;
  }
  if (connection_.easy != nullptr) {
    // Drop every per-request option that points into this transfer before pooling.
    curl_easy_reset(connection_.easy);
    agent_->release(connection_);
    connection_ = {};
  }
  curl_slist_free_all(headers_);
  headers_ = nullptr;
}

}  // namespace

std::expected<HttpResponse, std::string> start_transfer(std::shared_ptr<Agent> agent,
                                                        const HttpRequest& request,
                                                        StopSignal stop) {
  auto connection = agent->acquire();
  if (!connection) return std::unexpected(std::string("the HTTP client could not start a request"));
  auto transfer = std::make_unique<Transfer>(std::move(agent), *connection, stop);
  auto status = transfer->start(request);
  if (!status) return std::unexpected(std::move(status.error()));
  std::vector<HttpHeader> headers = transfer->take_headers();
  return HttpResponse{request.url, *status, std::move(transfer), std::move(headers)};
}

}  // namespace feed::http
