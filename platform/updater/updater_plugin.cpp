/*
 * Serves the page's updater operations by turning each request into a Task for one worker thread.
 * handle reads the request on the caller's thread and queues it. run, on the jthread, sweeps
 * leftovers once, then pops tasks in order and resolves or rejects each Reply. mutex_ guards the
 * queue, offer_ and installing_, which both threads share. check stores the last offer;
 * download_and_install copies it and holds installing_ from the moment it queues until its task
 * ends.
 */
#include "platform/updater/updater_plugin.h"

#include <exception>
#include <utility>

#include "platform/ipc/channel_argument.h"
#include "platform/json/json.h"
#include "platform/updater/replacement.h"
#include "platform/updater/update.h"

namespace platform::updater {

namespace {

// The JSON shape of download_and_install's arguments; onEvent carries the text naming the progress
// channel.
struct DownloadArguments {
  std::string on_event;
};

constexpr auto json_declaration(std::type_identity<DownloadArguments>) {
  using namespace platform::json;
  return record<DownloadArguments>("struct DownloadArguments",
                                   required("onEvent", &DownloadArguments::on_event));
}

// check's answer to the page, which holds only the offered version text.
struct Offer {
  std::string version;
};

constexpr auto json_declaration(std::type_identity<Offer>) {
  using namespace platform::json;
  return record<Offer>("struct Offer", required("version", &Offer::version));
}

// The sentence is sent as JSON string text, so quotes or backslashes in it stay within the string.
void reject(platform::ipc::Reply& reply, const std::string& sentence) {
  reply.reject(platform::json::to_text(sentence));
}

}  // namespace

std::expected<std::unique_ptr<UpdaterPlugin>, std::string> UpdaterPlugin::create(
    UpdaterConfig config) {
  // The configuration is checked before any worker exists, so a bad one starts no thread.
  auto checked = check_config(std::move(config));
  if (!checked) return std::unexpected(checked.error());
  return std::unique_ptr<UpdaterPlugin>(new UpdaterPlugin(std::move(*checked)));
}

UpdaterPlugin::UpdaterPlugin(CheckedConfig config)
    : config_(std::move(config)), worker_([this](std::stop_token stop) { run(stop); }) {}

UpdaterPlugin::~UpdaterPlugin() {
  // request_stop wakes run's wait and reaches a running task through its stop_token; join then
  // waits for run to reject what is still queued.
  worker_.request_stop();
  worker_.join();
}

bool UpdaterPlugin::handle(std::string_view operation, platform::ipc::Request& request) {
  if (operation == "check") {
    check(request);
    return true;
  }
  if (operation == "download_and_install") {
    download_and_install(request);
    return true;
  }
  // Answering false leaves an unknown operation untaken.
  return false;
}

void UpdaterPlugin::check(platform::ipc::Request& request) {
  enqueue(std::move(request.reply),
          [this](std::stop_token stop) -> std::expected<std::string, std::string> {
            auto checked = check_for_update(config_, stop);
            if (!checked) return std::unexpected(checked.error());
            // Only the store into offer_ is locked; the fetch above runs unlocked. A failed check
            // returns earlier and keeps the previous offer, while an answer of no update clears
            // it.
            std::lock_guard lock(mutex_);
            offer_ = *checked;
            return *checked ? platform::json::to_text(Offer{(*checked)->version_text}) : "null";
          });
}

void UpdaterPlugin::download_and_install(platform::ipc::Request& request) {
  const auto arguments = platform::json::from_text<DownloadArguments>(request.arguments);
  if (!arguments) {
    reject(*request.reply,
           "The install request cannot be read: " + arguments.error().message() + ".");
    return;
  }
  const auto id = platform::ipc::channel_id(arguments->on_event);
  // Both a readable channel id and a page that has that channel are needed. A value not in channel
  // form, or an id the page lacks, gives nothing.
  auto channel = id && request.page ? request.page->channel(*id) : std::nullopt;
  if (!channel) {
    reject(*request.reply, "The install request names no progress channel of this page.");
    return;
  }
  Release release;
  {
    std::lock_guard lock(mutex_);
    // offer_ is read and installing_ set under one lock, so two requests cannot both pass. The
    // second is refused at once rather than queued.
    if (installing_) {
      reject(*request.reply, "An update is already being installed.");
      return;
    }
    if (!offer_) {
      reject(*request.reply, "No update is on offer: check for updates first.");
      return;
    }
    // The release is copied, so a check that runs later and changes offer_ does not change this
    // install.
    release = *offer_;
    installing_ = true;
  }
  // Held by shared_ptr so the task lambda stays copyable, as std::function requires.
  std::shared_ptr<platform::ipc::Channel> events = std::move(*channel);
  enqueue(std::move(request.reply),
          [this, release = std::move(release),
           events](std::stop_token stop) -> std::expected<std::string, std::string> {
            // Clears installing_ on every way out of the task, whether it returns or throws, so a
            // failed or stopped install does not block later ones.
            const auto done = [this] {
              std::lock_guard lock(mutex_);
              installing_ = false;
            };
            try {
              auto installed = platform::updater::download_and_install(
                  config_, release,
                  [&](const DownloadEvent& event) { events->send(platform::json::to_text(event)); },
                  stop);
              done();
              if (!installed) return std::unexpected(installed.error());
              return "null";
            } catch (...) {
              done();
              // Rethrown after the flag is cleared, so run answers it as an unexpected failure.
              throw;
            }
          });
}

void UpdaterPlugin::enqueue(std::unique_ptr<platform::ipc::Reply> reply, Task task) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(std::move(reply), std::move(task));
  }
  wake_.notify_one();
}

void UpdaterPlugin::run(std::stop_token stop) {
  // What killed downloads of earlier runs left goes before the first operation.
  sweep_leftovers(config_.config.install_path);
  for (;;) {
    std::pair<std::unique_ptr<platform::ipc::Reply>, Task> item;
    {
      std::unique_lock lock(mutex_);
      // Returns once a task is queued or stop is requested; the stop_token overload wakes on stop
      // even with an empty queue.
      wake_.wait(lock, stop, [this] { return !queue_.empty(); });
      // Checked after the wait, so no further task starts once stopping has begun; the rest are
      // rejected below.
      if (stop.stop_requested()) break;
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    auto& [reply, task] = item;
    try {
      // Runs outside the lock, so handle can keep queuing and check can store offer_ while a long
      // download proceeds.
      auto answer = task(stop);
      if (answer) {
        reply->resolve(std::move(*answer));
      } else {
        reject(*reply, answer.error());
      }
    } catch (const std::exception& e) {
      reject(*reply, std::string("The updater failed unexpectedly (") + e.what() + ").");
    } catch (...) {
      reject(*reply, "The updater failed unexpectedly.");
    }
  }
  // Anything still queued at stop gets an answer, so no page call is left waiting.
  std::lock_guard lock(mutex_);
  for (auto& [reply, task] : queue_) reject(*reply, "The updater stopped before it could answer.");
  queue_.clear();
}

}  // namespace platform::updater
