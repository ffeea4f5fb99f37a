// The updater facility the page reaches as "plugin:updater|<operation>":
//   check                 answers null, or the offered update {"version": "1.0.7"}
//   download_and_install  {"onEvent": "__CHANNEL__:<id>"}: installs the update the last
//                         check offered, sending its progress events (download_event.h)
//                         on that channel, and answers null once it is installed
// A failure is answered with a JSON string: one sentence the page shows as it stands
// (update.h says which). download_and_install is refused when no check has offered an
// update, while another install runs, and when its argument names no channel of the page.
//
// handle() runs on the host's main thread and never blocks: it reads the request and
// queues the work for the plug-in's one worker thread, which first removes what killed
// downloads left beside the installed program (replacement.h: the program's start sweeps
// them), then runs operations in the order asked and answers through the request's Reply. Whatever
// an operation throws is answered as an internal error. Destruction asks the running operation to
// stop (a download then fails and its temporary file is removed), answers what is still queued as
// stopped and joins the worker.
#pragma once

#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "platform/ipc/plugin.h"
#include "platform/updater/config.h"
#include "platform/updater/manifest.h"

namespace platform::updater {

class UpdaterPlugin final : public platform::ipc::Plugin {
 public:
  // Fails with check_config's sentence.
  static std::expected<std::unique_ptr<UpdaterPlugin>, std::string> create(UpdaterConfig config);

  ~UpdaterPlugin() override;

  bool handle(std::string_view operation, platform::ipc::Request& request) override;

 private:
  // An operation: the JSON text of its answer, or the sentence of its failure.
  using Task = std::function<std::expected<std::string, std::string>(std::stop_token)>;

  explicit UpdaterPlugin(CheckedConfig config);
  void check(platform::ipc::Request& request);
  void download_and_install(platform::ipc::Request& request);
  void enqueue(std::unique_ptr<platform::ipc::Reply> reply, Task task);
  void run(std::stop_token stop);

  const CheckedConfig config_;

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::pair<std::unique_ptr<platform::ipc::Reply>, Task>> queue_;
  std::optional<Release> offer_;  // the last check's answer
  bool installing_ = false;       // a download_and_install is queued or running
  std::jthread worker_;           // last: it starts once everything above exists
};

}  // namespace platform::updater
