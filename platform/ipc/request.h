// One call from the page to the back end, as every host hands it over: the desktop window
// (platform/host) and the browser test host (testing/) build the same Request, so the
// command handler never knows which transport carried it.
//
// The page calls `invoke(command, args)` and gets a promise. The host turns that into a
// Request: the command's name, the argument object as the JSON text the page sent, a
// Reply that settles the promise, and the Page that sent it (to reach the channels the
// arguments name). A channel travels inside the arguments as the JSON string
// "__CHANNEL__:<id>", with <id> a decimal number the page chose; Page::channel turns it
// into the sending end.
//
// Thread safety: a Request is moved, never shared; its Reply, its Page and every Channel
// may be used from any thread, concurrently with each other.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::ipc {

// The way back to the page's one pending call. Exactly one of resolve and reject takes
// effect; later calls are ignored. A Reply destroyed unanswered rejects the call with a
// plain text saying that the command ended without an answer, so no promise of the page
// stays pending forever.
class Reply {
 public:
  virtual ~Reply() = default;

  // Settles the call with its answer, `json` being one JSON value as text.
  virtual void resolve(std::string json) = 0;

  // Rejects the call with an error value, `json` being one JSON value as text: an error
  // object, or a JSON string for the plain-text refusals of the IPC layer.
  virtual void reject(std::string json) = 0;
};

// The sending end of one ordered channel of the page. Messages arrive once each and in
// the order sent; a message sent before the reply of the call that carries the channel
// reaches the page before that reply. Once the page has gone (reloaded or closed) a send
// is silently dropped: a sender never fails because nobody listens any more.
class Channel {
 public:
  virtual ~Channel() = default;
  virtual void send(std::string json) = 0;
};

// The page that sent a request, as it was when it sent it: a channel opened through it
// belongs to that page load, never to a page loaded after it.
class Page {
 public:
  virtual ~Page() = default;

  // The sending end of the page's channel `id`, or nothing when this page has no such
  // channel (the host then refuses the argument).
  virtual std::optional<std::unique_ptr<Channel>> channel(std::uint64_t id) = 0;
};

struct Request {
  std::string command;         // as sent, never normalised
  std::string arguments;       // one JSON value as text (an object, as the page sends it)
  std::unique_ptr<Reply> reply;
  std::shared_ptr<Page> page;
};

}  // namespace platform::ipc
