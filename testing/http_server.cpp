/*
 * Runs the scripted test server. `start` binds an ephemeral loopback port and starts an accept
 * thread, which gives each accepted socket its own thread running `serve`. `serve` reads request
 * heads and bodies through `Wire`, which wraps the socket (and, under TLS, an OpenSSL object) so
 * every wait also watches the wake pipe. It records each request under `mutex_`, takes an answer
 * from `next_answer` and writes it back framed, delayed, paced or cut as the answer asks. The
 * destructor writes to the wake pipe so every blocked wait returns false, then joins all threads
 * before closing the descriptors they poll.
 */
#include "testing/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <stdexcept>

namespace testing_support {
namespace {

// Compares case-insensitively for ASCII letters. The four-iterator std::equal returns false when
// the lengths differ, so "Host" never matches "Hos".
bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Gives the reason phrase for the status line. A status not listed gets "Status", so 418 goes out
// as "HTTP/1.1 418 Status".
std::string_view reason(std::uint16_t status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 422:
      return "Unprocessable Entity";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "Status";
  }
}

// One connection's socket, plain or under TLS, every wait of which also ends when the
// server stops. Under TLS the socket is non-blocking and every read and write that would
// block waits for the socket (or the stop) and tries again.
class Wire {
 public:
  // `wake` is the read end of the server's wake pipe, shared by every Wire. `tls` is null for
  // plain connections and for the listener. The Wire owns none of the three.
  Wire(int fd, int wake, SSL* tls = nullptr) : fd_(fd), wake_(wake), tls_(tls) {}

  // Waits for `events` on the socket (0: none, only the stop) for up to `timeout_ms`
  // (-1: no limit). False when the server stops.
  bool wait(short events, int timeout_ms, bool* ready = nullptr) const {
    pollfd fds[2] = {{fd_, events, 0}, {wake_, POLLIN, 0}};
    for (;;) {
      // A time-out gives n == 0, which returns true with *ready false. A poll error other than
      // EINTR returns false, like the stop.
      const int n = poll(fds, 2, timeout_ms);
      if (n < 0 && errno == EINTR) continue;
      // The stop is checked before the socket, so when both are ready the stop wins.
      if (fds[1].revents != 0) return false;
      if (ready != nullptr) *ready = n > 0 && fds[0].revents != 0;
      return n >= 0;
    }
  }

  // The TLS handshake; true at once for a plain socket.
  bool handshake() const {
    if (tls_ == nullptr) return true;
    for (;;) {
      // SSL_accept returns 1 on success. Anything else, including WANT_READ or WANT_WRITE from the
      // non-blocking socket, goes to wait_for_tls, which either waits and loops or ends the
      // handshake.
      const int n = SSL_accept(tls_);
      if (n == 1) return true;
      if (!wait_for_tls(n)) return false;
    }
  }

  // Appends what arrives next to `buffer`; false at the end, on error or at the stop.
  bool receive(std::string& buffer) const {
    char chunk[16 * 1024];
    // Under TLS the read is tried before any wait. Decrypted bytes can already sit in OpenSSL's
    // buffer, where a poll on the socket would not see them.
    if (tls_ != nullptr) {
      for (;;) {
        const int n = SSL_read(tls_, chunk, sizeof chunk);
        if (n > 0) {
          buffer.append(chunk, static_cast<std::size_t>(n));
          return true;
        }
        if (!wait_for_tls(n)) return false;
      }
    }
    // A plain socket is polled before recv, so the blocking recv runs only once data or the end is
    // pending, and the stop can end the wait.
    if (!wait(POLLIN, -1)) return false;
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    // 0 is the peer's orderly close; below 0 is an error. Both end the connection.
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  bool send_all(std::string_view data) const {
    while (!data.empty()) {
      if (tls_ != nullptr) {
        // SSL_write takes an int length, so a larger view goes out in pieces of at most INT_MAX. A
        // partial write just advances the view.
        const int n = SSL_write(tls_, data.data(),
                                static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX)));
        if (n > 0) {
          data.remove_prefix(static_cast<std::size_t>(n));
        } else if (!wait_for_tls(n)) {
          return false;
        }
        continue;
      }
      if (!wait(POLLOUT, -1)) return false;
      // MSG_NOSIGNAL makes a write to a departed peer fail with EPIPE instead of raising SIGPIPE.
      const ssize_t n = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Sleeps for `duration`; false when the server stops first.
  bool sleep(std::chrono::milliseconds duration) const {
    // With events 0 only the wake pipe is meant to end the wait early. However, poll still reports
    // POLLHUP or POLLERR on the socket, and that also ends the sleep early, returning true.
    return wait(0, static_cast<int>(duration.count()));
  }

  // Sends nothing until the client closes the connection or the server stops.
  void stall() const {
    // Everything received is discarded. The loop ends only when receive fails: the client closed,
    // an error, or the stop.
    std::string ignored;
    while (receive(ignored)) ignored.clear();
  }

 private:
  // After a TLS call answered `result`: waits for what it wants and answers true to try
  // again, or false when the connection is done.
  bool wait_for_tls(int result) const {
    // Any other error (peer closed, system call or protocol failure) ends the connection. Clearing
    // OpenSSL's per-thread error queue keeps that error from being reported by a later OpenSSL
    // call on this thread.
    switch (SSL_get_error(tls_, result)) {
      case SSL_ERROR_WANT_READ:
        return wait(POLLIN, -1);
      case SSL_ERROR_WANT_WRITE:
        return wait(POLLOUT, -1);
      default:
        ERR_clear_error();
        return false;
    }
  }

  int fd_;
  int wake_;
  SSL* tls_;
};

}  // namespace

std::optional<RecordedRequest> parse_request_head(std::string_view text) {
  RecordedRequest head;
  auto line_end = text.find("\r\n");
  const std::string_view line = text.substr(0, line_end);
  const auto first = line.find(' ');
  const auto last = line.rfind(' ');
  // The method runs up to the first space, the version follows the last space, and the target is
  // everything between. For "GET /a HTTP/1.1", first is 3 and last is 6, so the target is
  // substr(4, 2), which is "/a". A line with only one space is refused.
  if (first == std::string_view::npos || first == last) return std::nullopt;
  head.method = line.substr(0, first);
  head.target = line.substr(first + 1, last - first - 1);
  head.version = line.substr(last + 1);
  if (!head.version.starts_with("HTTP/")) return std::nullopt;
  text.remove_prefix(line_end + 2);
  while (!text.empty()) {
    line_end = text.find("\r\n");
    const std::string_view header = text.substr(0, line_end);
    const auto colon = header.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // The value is trimmed of spaces and tabs at both ends. The name is kept exactly as sent,
    // letter case included.
    std::string_view value = header.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    head.headers.push_back({std::string(header.substr(0, colon)), std::string(value)});
    // The last header line has no CRLF because the caller cuts the head before its "\r\n\r\n".
    if (line_end == std::string_view::npos) break;
    text.remove_prefix(line_end + 2);
  }
  return head;
}

namespace {

// Takes `count` bytes off the front of `buffer`, receiving more as needed.
bool take(const Wire& wire, std::string& buffer, std::size_t count, std::string& out) {
  // Bytes beyond `count` stay in `buffer` for the next read, such as a following request on the
  // same connection.
  while (buffer.size() < count) {
    if (!wire.receive(buffer)) return false;
  }
  out.append(buffer, 0, count);
  buffer.erase(0, count);
  return true;
}

bool take_line(const Wire& wire, std::string& buffer, std::string& line) {
  std::size_t end;
  // The line is returned without its CRLF, and the CRLF is removed from the buffer.
  while ((end = buffer.find("\r\n")) == std::string::npos) {
    if (!wire.receive(buffer)) return false;
  }
  line = buffer.substr(0, end);
  buffer.erase(0, end + 2);
  return true;
}

bool read_chunked(const Wire& wire, std::string& buffer, std::string& body) {
  for (;;) {
    std::string size_line;
    if (!take_line(wire, buffer, size_line)) return false;
    // Base-16 stoul reads "1a" as 26 and stops at the first non-hex character, so a chunk
    // extension such as "1a;x=y" is ignored. A line with no hex digit throws
    // std::invalid_argument, which ends this connection's thread through run_caught.
    const std::size_t size = std::stoul(size_line, nullptr, 16);
    if (size == 0) {
      std::string trailer;
      // Trailer lines after the zero chunk are read and discarded up to the blank line.
      do {
        if (!take_line(wire, buffer, trailer)) return false;
      } while (!trailer.empty());
      return true;
    }
    std::string crlf;
    // The CRLF after each chunk's data is consumed and thrown away.
    if (!take(wire, buffer, size, body) || !take(wire, buffer, 2, crlf)) return false;
  }
}

std::string encoded_body(const ScriptedAnswer& answer) {
  if (answer.framing != Framing::Chunked) return answer.body;
  std::string out;
  // A chunk_size of 0 is treated as 1, so the loop always advances.
  const std::size_t step = std::max<std::size_t>(answer.chunk_size, 1);
  // For body "hello" with chunk_size 2, this yields "2\r\nhe\r\n2\r\nll\r\n1\r\no\r\n" followed by
  // the final chunk. An empty body yields only "0\r\n\r\n".
  for (std::size_t from = 0; from < answer.body.size(); from += step) {
    const std::string_view piece = std::string_view(answer.body).substr(from, step);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    out += size;
    out += piece;
    out += "\r\n";
  }
  out += "0\r\n\r\n";
  return out;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& h : headers) {
    // The first match wins: with two "X-A" headers, the earlier value is returned.
    if (same_name(h.name, name)) return h.value;
  }
  return std::nullopt;
}

std::size_t RecordedRequest::header_count(std::string_view name) const {
  return std::count_if(headers.begin(), headers.end(),
                       [&](const HttpHeader& h) { return same_name(h.name, name); });
}

HttpServer::HttpServer(const TlsIdentity& identity) {
  tls_ = SSL_CTX_new(TLS_server_method());
  if (tls_ == nullptr) throw std::runtime_error("the test HTTPS server cannot make a TLS context");
  const auto load = [](const std::string& pem) {
    return std::unique_ptr<BIO, decltype(&BIO_free)>(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  };
  const auto certificate_bio = load(identity.certificate_pem);
  const auto key_bio = load(identity.key_pem);
  // The PEM texts are read from memory BIOs, which their unique_ptrs free at the end of the
  // constructor.
  X509* certificate = PEM_read_bio_X509(certificate_bio.get(), nullptr, nullptr, nullptr);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr);
  const bool loaded = certificate != nullptr && key != nullptr &&
                      SSL_CTX_use_certificate(tls_, certificate) == 1 &&
                      SSL_CTX_use_PrivateKey(tls_, key) == 1;
  // SSL_CTX_use_certificate and SSL_CTX_use_PrivateKey take their own references, so the local
  // ones are released either way. Freeing a null pointer does nothing.
  X509_free(certificate);
  EVP_PKEY_free(key);
  if (!loaded) {
    // A constructor that throws runs no destructor, so the context is freed here.
    SSL_CTX_free(tls_);
    throw std::runtime_error("the test HTTPS server cannot use its certificate and key");
  }
  // start runs only after tls_ is final, so every connection thread sees the context it will use.
  start();
}

HttpServer::HttpServer() { start(); }

void HttpServer::start() {
  int wake[2];
  // Nothing ever reads this pipe. After the destructor writes one byte, the read end stays
  // readable, so every wait, present or later, sees the stop.
  if (pipe2(wake, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  wake_read_ = wake[0];
  wake_write_ = wake[1];
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The value-initialised sin_port is 0, so bind picks an ephemeral port, which getsockname reads
  // back into `address`.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listen_fd_, 128) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("the test HTTP server cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // The accept thread starts last, once the socket, pipe and port are all set.
  accept_thread_ = std::thread([this] { run_caught([this] { accept_loop(); }); });
}

HttpServer::~HttpServer() {
  const char stop = 1;
  (void)!write(wake_write_, &stop, 1);
  // The accept thread is joined first so connection_threads_ stops growing before it is walked.
  accept_thread_.join();
  for (auto& thread : connection_threads_) thread.join();  // no new ones: accepting ended
  // The descriptors are closed only after every thread that polls them has ended.
  close(listen_fd_);
  close(wake_read_);
  close(wake_write_);
  SSL_CTX_free(tls_);
  // The failures are reported on the thread running the destructor, so they count against the test
  // that owns the server.
  for (const std::string& what : thrown_) ADD_FAILURE() << "a test server's thread threw: " << what;
}

std::string HttpServer::url(std::string_view path) const { return url_for_host("127.0.0.1", path); }

std::string HttpServer::url_for_host(std::string_view host, std::string_view path) const {
  return (tls_ != nullptr ? "https://" : "http://") + std::string(host) + ":" +
         std::to_string(port_) + std::string(path);
}

void HttpServer::enqueue(ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(answer));
}

void HttpServer::respond(std::function<ScriptedAnswer(const RecordedRequest&)> responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

std::vector<RecordedRequest> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so callers can read it while connection threads keep
  // recording.
  return requests_;
}

std::size_t HttpServer::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::vector<std::string> HttpServer::unreadable() const {
  std::lock_guard lock(mutex_);
  return unreadable_;
}

bool HttpServer::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked under the lock before any waiting, so requests recorded before the
  // call count too.
  return recorded_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void HttpServer::accept_loop() {
  const Wire listener(listen_fd_, wake_read_);
  // wait returns false at the stop, which ends accepting.
  while (listener.wait(POLLIN, -1)) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is skipped and the loop waits again.
    if (fd < 0) continue;
    const int on = 1;  // answers go out at once, never held back for a delayed ACK
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The lock guards connection_threads_ and connections_, which the destructor and connections()
    // read.
    std::lock_guard lock(mutex_);
    // Connection indexes count from 0 in accept order.
    const std::size_t index = connections_++;
    connection_threads_.emplace_back([this, fd, index] {
      run_caught([&] { serve(fd, index); });
      // The thread closes its socket whether serve returned or threw.
      close(fd);
    });
  }
}

// Only the thread running `body` ends. Its message is kept under mutex_ for the destructor to
// report.
void HttpServer::run_caught(const std::function<void()>& body) {
  std::string what;
  try {
    body();
    return;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "an exception of unknown type";
  }
  std::lock_guard lock(mutex_);
  thrown_.push_back(std::move(what));
}

ScriptedAnswer HttpServer::next_answer(const RecordedRequest& request) {
  std::function<ScriptedAnswer(const RecordedRequest&)> responder;
  {
    std::lock_guard lock(mutex_);
    // Queued answers take precedence over the responder.
    if (!queue_.empty()) {
      ScriptedAnswer answer = std::move(queue_.front());
      queue_.pop_front();
      return answer;
    }
    // The responder is copied under the lock and called outside it. A responder can then call
    // enqueue or respond without deadlocking on mutex_, and several connections can run it at
    // once.
    responder = responder_;
  }
  if (responder) return responder(request);
  return ScriptedAnswer{.status = 500, .body = "no scripted answer"};
}

void HttpServer::serve(int fd, std::size_t connection) {
  // unique_ptr skips its deleter for a null pointer, so a failed SSL_new never reaches
  // SSL_shutdown.
  const std::unique_ptr<SSL, void (*)(SSL*)> tls(tls_ != nullptr ? SSL_new(tls_) : nullptr,
                                                 [](SSL* s) {
                                                   SSL_shutdown(s);  // best effort
                                                   SSL_free(s);
                                                 });
  if (tls_ != nullptr) {
    // OpenSSL writes to the socket itself, without MSG_NOSIGNAL: a client that leaves
    // mid-answer must give this thread EPIPE, not the process SIGPIPE.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    // The non-blocking socket makes OpenSSL return WANT_READ or WANT_WRITE instead of blocking, so
    // Wire can poll it together with the wake pipe. On any failure here the return closes the
    // connection.
    if (tls == nullptr || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 ||
        SSL_set_fd(tls.get(), fd) != 1) {
      return;
    }
  }
  const Wire wire(fd, wake_read_, tls.get());
  // A failed handshake or the stop closes the connection.
  if (!wire.handshake()) return;
  std::string buffer;
  for (;;) {
    std::size_t head_end;
    // The buffer may already hold the start of the next request on a kept-alive connection.
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
      // A buffer that does not start with an uppercase letter, such as a TLS hello, is not HTTP.
      // It is caught here instead of waiting for a "\r\n\r\n" that may never come.
      if (!buffer.empty() && (buffer[0] < 'A' || buffer[0] > 'Z')) break;  // not HTTP
      if (!wire.receive(buffer)) return;
    }
    // head_end is npos here only after the break for non-HTTP data.
    auto head = head_end == std::string::npos
                    ? std::nullopt
                    : parse_request_head(std::string_view(buffer).substr(0, head_end));
    if (!head) {
      std::lock_guard lock(mutex_);
      // Up to the first 256 bytes are kept, and the return closes the connection.
      unreadable_.push_back(buffer.substr(0, 256));
      return;
    }
    // The + 4 skips the blank line. What remains is this request's body or the next request.
    buffer.erase(0, head_end + 4);

    RecordedRequest request = std::move(*head);
    request.connection = connection;
    // "100 Continue" goes out before the body is read, since such a client may hold its body back
    // until it sees it.
    if (const auto expect = request.header("Expect");
        expect && same_name(*expect, "100-continue")) {
      if (!wire.send_all("HTTP/1.1 100 Continue\r\n\r\n")) return;
    }
    // Chunked framing takes precedence over Content-Length. With neither header, the body stays
    // empty.
    const auto encoding = request.header("Transfer-Encoding");
    if (encoding && same_name(*encoding, "chunked")) {
      if (!read_chunked(wire, buffer, request.body)) return;
    } else if (const auto length = request.header("Content-Length")) {
      // A Content-Length that is not a number makes stoul throw, which ends the thread through
      // run_caught.
      if (!take(wire, buffer, std::stoul(*length), request.body)) return;
    }
    const auto connection_header = request.header("Connection");
    const bool client_closes = connection_header && same_name(*connection_header, "close");
    {
      std::lock_guard lock(mutex_);
      // The request is recorded before its answer is chosen, so wait_for_requests can return while
      // the answer is still delayed or being written.
      requests_.push_back(request);
    }
    recorded_.notify_all();

    const ScriptedAnswer answer = next_answer(request);
    // The delay ends early at the stop, which also ends the connection.
    if (answer.delay.count() > 0 && !wire.sleep(answer.delay)) return;
    std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " +
                      std::string(reason(answer.status)) + "\r\n";
    for (const auto& h : answer.headers) out += h.name + ": " + h.value + "\r\n";
    switch (answer.framing) {
      case Framing::ContentLength:
        out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
        break;
      case Framing::Chunked:
        out += "Transfer-Encoding: chunked\r\n";
        break;
      case Framing::UntilClose:
        break;
    }
    // The connection closes after this answer when the answer asks for it, when the body is framed
    // by the close, or when the client sent "Connection: close".
    const bool closes = answer.close || answer.framing == Framing::UntilClose || client_closes;
    if (closes) out += "Connection: close\r\n";
    out += "\r\n";
    const std::string body = encoded_body(answer);
    // cut_after counts bytes of the encoded body. For "hello" chunked by 2, cut_after 3 sends only
    // "2\r\n".
    const std::size_t sent = std::min(body.size(), answer.cut_after.value_or(body.size()));
    if (!wire.send_all(out)) return;
    // With write_size 0 the whole body goes out in one write. The max with 1 only keeps the step
    // non-zero.
    const std::size_t step =
        answer.write_size > 0 ? answer.write_size : std::max<std::size_t>(sent, 1);
    // For 10 bytes to send and write_size 4, this makes writes of 4, 4 and 2 bytes, each followed
    // by write_pause.
    for (std::size_t from = 0; from < sent; from += step) {
      if (!wire.send_all(std::string_view(body).substr(from, std::min(step, sent - from)))) return;
      if (answer.write_pause.count() > 0 && !wire.sleep(answer.write_pause)) return;
    }
    if (answer.cut_after) {
      // A stall holds the connection until the client leaves or the server stops; then the return
      // closes it.
      if (answer.cut == Cut::Stall) wire.stall();
      return;
    }
    // Otherwise the loop reads the next request on the same connection.
    if (closes) return;
  }
}

}  // namespace testing_support
