// The progress events of a download, in the form the page's channel carries them:
//   {"event":"Started","data":{"contentLength":2000}}   (contentLength null when unknown)
//   {"event":"Progress","data":{"chunkLength":500}}     (one per piece received)
//   {"event":"Finished"}                                 (after the last piece)
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "platform/json/json.h"

namespace platform::updater {

struct Started {
  std::optional<std::uint64_t> content_length;
};
struct Progress {
  std::uint64_t chunk_length = 0;
};
struct Finished {};

struct DownloadEvent : std::variant<Started, Progress, Finished> {
  using variant::variant;
};

constexpr auto json_declaration(std::type_identity<Started>) {
  using namespace platform::json;
  return record<Started>("struct Started", optional("contentLength", &Started::content_length));
}
constexpr auto json_declaration(std::type_identity<Progress>) {
  using namespace platform::json;
  return record<Progress>("struct Progress", required("chunkLength", &Progress::chunk_length));
}
constexpr auto json_declaration(std::type_identity<Finished>) {
  return platform::json::unit("DownloadEvent::Finished");
}
constexpr auto json_declaration(std::type_identity<DownloadEvent>) {
  return platform::json::adjacently_tagged<DownloadEvent>("DownloadEvent", "event", "data",
                                                          {"Started", "Progress", "Finished"});
}

}  // namespace platform::updater
