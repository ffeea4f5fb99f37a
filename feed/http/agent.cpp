#include "feed/http/agent.h"

namespace feed::http {
namespace {

// Enough for every request a load keeps in flight on one route; beyond it the handles of
// a burst are closed rather than kept.
constexpr std::size_t kMaxIdle = 64;

void close(Agent::Connection connection) {
  curl_easy_cleanup(connection.easy);
  curl_multi_cleanup(connection.multi);
}

}  // namespace

void ensure_curl_initialized() {
  static const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)initialized;
}

Agent::Agent(AgentSettings settings) : settings_(std::move(settings)) { ensure_curl_initialized(); }

Agent::~Agent() {
  for (const Connection& connection : idle_) close(connection);
}

std::optional<Agent::Connection> Agent::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      const Connection connection = idle_.back();
      idle_.pop_back();
      return connection;
    }
  }
  Connection connection{curl_multi_init(), curl_easy_init()};
  if (connection.multi == nullptr || connection.easy == nullptr) {
    close(connection);
    return std::nullopt;
  }
  return connection;
}

void Agent::release(Connection connection) {
  {
    std::lock_guard lock(mutex_);
    if (idle_.size() < kMaxIdle) {
      idle_.push_back(connection);
      return;
    }
  }
  close(connection);
}

}  // namespace feed::http
