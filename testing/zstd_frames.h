// zstd-compressed test bodies, as Databento sends them, and frames that expand far beyond
// their own size, as a hostile sender or file would hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support {

// `text` compressed into consecutive zstd frames of at most `frame_bytes` input bytes
// each (one frame by default). Links against libzstd, which quandrel_feed brings.
std::string zstd_frames(std::string_view text, std::size_t frame_bytes = std::string_view::npos,
                        int level = 3);

// One zstd frame that expands to `count` copies of `byte`: a run block of 4 bytes per
// 128 KiB of content, so 8 GiB take 256 KiB. Built by hand, never expanded here.
std::string zstd_run(char byte, std::uint64_t count);

}  // namespace testing_support
