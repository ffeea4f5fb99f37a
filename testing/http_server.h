// A small scripted HTTP/1.1 server on 127.0.0.1 for tests of the HTTP clients, plain or,
// given a TLS identity (testing/test_authority.h), over TLS: then its URLs are "https:".
//
// The server listens on an ephemeral loopback port from construction to destruction,
// accepts any number of connections (one thread each, keep-alive honoured) and answers
// every request for any Host: it is the origin for URLs with the loopback address and,
// behind a proxy that resolves a test name to 127.0.0.1 (testing/proxies.h), for names
// such as api.example.test.
//
// Answers come from a queue, in order (enqueue); when the queue is empty, from the
// responder function if one is set (respond), which suits clients whose requests run
// concurrently and must be answered by what they ask; otherwise with status 500 and the
// body "no scripted answer". Every request is recorded as it arrived: request line,
// headers in order with their names as sent, the body (de-chunked), and the index of
// the connection it came on, so tests can see connection reuse.
//
// An answer can be delayed before its head, framed by Content-Length, chunked or by
// closing the connection, and cut after some bytes of its (encoded) body by closing the
// connection or by stalling: sending nothing more while keeping the connection open
// until the client leaves or the server stops. A body can be sent in writes of a given
// size, each its own TLS record, so a client reads it in pieces of that size, and with a
// pause after each, so each piece also reaches the client on its own. A request head that
// is not HTTP (a TLS hello sent through a tunnel, say) is kept in unreadable() and its connection
// closed.
//
// Destruction wakes every delay and stall at once, closes the connections and joins all
// threads, so a test never waits on a stalled answer to finish. What a server thread
// throws (a responder's exception, say) ends that thread (closing its connection) and
// fails the test that owns the server at its destruction, instead of ending the program. The
// constructor throws std::runtime_error when it cannot listen. Every member function is
// thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/test_authority.h"

struct ssl_ctx_st;

namespace testing_support {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct RecordedRequest {
  std::string method;   // "GET", "POST", ...
  std::string target;   // as on the request line: "/path?query", or absolute from a proxy
  std::string version;  // "HTTP/1.1"
  std::vector<HttpHeader> headers;  // in the order sent, names as sent
  std::string body;                 // de-chunked
  std::size_t connection = 0;       // index of the accepted connection it came on

  // The value of the first header named `name` in any letter case.
  std::optional<std::string> header(std::string_view name) const;
  // How many headers are named `name` in any letter case.
  std::size_t header_count(std::string_view name) const;
};

// The request line and headers of `text` (a request head without the blank line that ends
// it); nothing when it is not an HTTP request head. The body and connection stay empty.
std::optional<RecordedRequest> parse_request_head(std::string_view text);

enum class Framing {
  ContentLength,  // "Content-Length"
  Chunked,        // "Transfer-Encoding: chunked", chunks of chunk_size bytes
  UntilClose,     // no length: the body ends when the connection closes
};

enum class Cut {
  Close,  // close the connection
  Stall,  // send nothing more, keep the connection open
};

struct ScriptedAnswer {
  std::uint16_t status = 200;
  std::vector<HttpHeader> headers = {};  // sent before the framing header
  std::string body = {};
  Framing framing = Framing::ContentLength;
  std::size_t chunk_size = 4096;
  std::chrono::milliseconds delay{0};         // before the head is sent
  std::optional<std::size_t> cut_after = {};  // send only this many bytes of the encoded body
  Cut cut = Cut::Close;
  bool close = false;          // close the connection after this answer ("Connection: close")
  std::size_t write_size = 0;  // 0: the body in one write; else writes of this many bytes
  std::chrono::milliseconds write_pause{0};  // after each write of the body
};

class HttpServer {
 public:
  HttpServer();
  // Serves over TLS with `identity`; the constructor throws std::runtime_error when
  // OpenSSL cannot use it. A connection whose TLS handshake fails is closed.
  explicit HttpServer(const TlsIdentity& identity);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const { return port_; }

  // "http://127.0.0.1:<port>" (or "https:") followed by `path` (which starts with "/").
  std::string url(std::string_view path = "/") const;
  // "http://<host>:<port>" (or "https:") followed by `path`, for a name that resolves to
  // loopback.
  std::string url_for_host(std::string_view host, std::string_view path = "/") const;

  void enqueue(ScriptedAnswer answer);
  // Answers the requests that find the queue empty; called on connection threads.
  void respond(std::function<ScriptedAnswer(const RecordedRequest&)> responder);

  std::vector<RecordedRequest> requests() const;
  std::size_t connections() const;
  std::vector<std::string> unreadable() const;  // the first bytes of each non-HTTP head

  // Waits until at least `count` requests have been recorded; false on time-out.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  void start();
  void accept_loop();
  void serve(int fd, std::size_t connection);
  // Runs a thread's body, keeping what it throws for the destructor to report.
  void run_caught(const std::function<void()>& body);
  ScriptedAnswer next_answer(const RecordedRequest& request);

  ssl_ctx_st* tls_ = nullptr;  // TLS when set
  int listen_fd_ = -1;
  int wake_read_ = -1;  // readable once the server stops: wakes every wait
  int wake_write_ = -1;
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable recorded_;
  std::deque<ScriptedAnswer> queue_;
  std::function<ScriptedAnswer(const RecordedRequest&)> responder_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::string> unreadable_;
  std::vector<std::string> thrown_;  // what connection threads threw, reported at the end
  std::vector<std::thread> connection_threads_;
  std::size_t connections_ = 0;
  std::thread accept_thread_;
};

}  // namespace testing_support
