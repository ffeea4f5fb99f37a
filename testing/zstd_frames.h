// zstd-compressed test bodies, as Databento sends them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace testing_support {

// `text` compressed into consecutive zstd frames of at most `frame_bytes` input bytes
// each (one frame by default). Links against libzstd, which quandrel_feed brings.
std::string zstd_frames(std::string_view text, std::size_t frame_bytes = std::string_view::npos,
                        int level = 3);

}  // namespace testing_support
