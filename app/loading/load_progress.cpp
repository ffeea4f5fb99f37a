/*
 * Serializes each progress message to compact JSON and sends it on the borrowed channel.
 */
#include "app/loading/load_progress.h"

#include "platform/json/json.h"

namespace quandrel_lib {

ProgressCallback progress_on(platform::ipc::Channel& channel) {
  return
      [&channel](const LoadProgress& progress) { channel.send(platform::json::to_text(progress)); };
}

}  // namespace quandrel_lib
