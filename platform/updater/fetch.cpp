/*
 * Performs one GET with a libcurl easy handle and streams the answer's body into a BodySink. fetch
 * sets up the handle and points libcurl's write and progress callbacks at a Transfer. The Transfer
 * holds the handle, the sink, the stop token and the first reason either callback records.
 * Transfer::begin runs at the first body piece, or after a successful transfer with no body; it
 * checks the status and starts the sink before any piece reaches it. When curl_easy_perform
 * returns, fetch reports the reasons Transfer recorded ahead of libcurl's own result code.
 */
#include "platform/updater/fetch.h"

#include <curl/curl.h>

#include <memory>

namespace platform::updater {

namespace {

// curl_global_init runs on the first call only, through a function-local static that C++
// initialises exactly once even when callers race; later calls do nothing.
void ensure_curl() {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)initialised;
}

class Transfer {
 public:
  Transfer(CURL* easy, BodySink& sink, std::stop_token stop)
      : easy(easy), sink(sink), stop(std::move(stop)) {}

  CURL* easy;
  BodySink& sink;
  std::stop_token stop;
  bool begun = false;
  std::optional<std::string> refusal;  // the sink's
  std::optional<std::string> failure;  // a status other than 200
  // libcurl writes its message for a failed transfer here. The buffer starts zeroed, so an empty
  // first byte means no message was written.
  char error[CURL_ERROR_SIZE] = {};

  // Starts the sink once the final answer's head is known; false to abort.
  bool begin() {
    // A second call, such as the one after curl_easy_perform when pieces already arrived, returns
    // true without touching the sink, so the sink begins at most once.
    if (begun) return true;
    begun = true;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Any other status, e.g. 404, records "the server answered 404". on_body then aborts the
    // transfer, and fetch reports this text instead of libcurl's write error.
    if (status != 200) {
      failure = "the server answered " + std::to_string(status);
      return false;
    }
    // libcurl leaves -1 when the server announced no length, and that becomes nullopt for the
    // sink.
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    auto started = sink.begin(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
    if (!started) refusal = std::move(started.error());
    return started.has_value();
  }

  // libcurl's write callback, whose third argument is the byte count of `data`. Returning
  // CURL_WRITEFUNC_ERROR instead of `size` makes curl_easy_perform fail, and the reason stays in
  // refusal or failure.
  static std::size_t on_body(char* data, std::size_t, std::size_t size, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    if (!t.begin()) return CURL_WRITEFUNC_ERROR;
    auto taken = t.sink.piece(std::as_bytes(std::span(data, size)));
    if (!taken) {
      t.refusal = std::move(taken.error());
      return CURL_WRITEFUNC_ERROR;
    }
    return size;
  }

  // libcurl calls this repeatedly because CURLOPT_NOPROGRESS is cleared below; a nonzero return
  // ends curl_easy_perform with CURLE_ABORTED_BY_CALLBACK.
  static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(self)->stop.stop_requested() ? 1 : 0;
  }
};

}  // namespace

std::expected<void, FetchError> fetch(std::string_view url,
                                      const std::optional<std::filesystem::path>& ca_bundle,
                                      BodySink& sink, std::stop_token stop) {
  ensure_curl();
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(),
                                                                 &curl_easy_cleanup);
  if (!easy) return std::unexpected(FetchError{"the HTTP client cannot start"});
  Transfer transfer(easy.get(), sink, std::move(stop));
  // CURLOPT_URL needs a null-terminated string, which a string_view does not promise.
  const std::string address(url);
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, address.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (ca_bundle) {
    curl_easy_setopt(e, CURLOPT_CAINFO, ca_bundle->c_str());
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);  // the bundle alone, not the system's store
  }
  curl_easy_setopt(e, CURLOPT_PROXY, "");  // never a proxy from the environment
  // Keeps libcurl from using signals for its timeouts, which matters when several fetches run on
  // their own threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
  // With the next option, the transfer is aborted once it stays below 1 byte per second for 60
  // seconds.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Quandrel updater");
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, transfer.error);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode code = curl_easy_perform(e);
  if (code == CURLE_OK) transfer.begin();  // an empty body: the sink still begins
  // Recorded reasons come first because they end the transfer as a plain write error. Example: a
  // 503 with a body makes on_body record the status, perform returns CURLE_WRITE_ERROR, and the
  // next line reports the 503. A 503 with no body instead returns CURLE_OK and is caught by begin
  // on the line above.
  if (transfer.refusal) return std::unexpected(FetchError{std::move(*transfer.refusal), true});
  if (transfer.failure) return std::unexpected(FetchError{std::move(*transfer.failure)});
  if (code == CURLE_ABORTED_BY_CALLBACK) return std::unexpected(FetchError{"stopped"});
  if (code != CURLE_OK) {
    return std::unexpected(FetchError{transfer.error[0] != 0 ? std::string(transfer.error)
                                                             : curl_easy_strerror(code)});
  }
  return {};
}

}  // namespace platform::updater
