// Opening and reading bodies: zstd detection, line splitting, UTF-8 checks. The bodies
// arrive through a source that hands out a few bytes at a time, so every boundary case
// (a CR LF split between reads, a zstd frame split anywhere) is crossed.
#include <gtest/gtest.h>

#include <algorithm>

#include "feed/http/response.h"
#include "feed/http/utf8.h"
#include "feed/http/zstd_source.h"
#include "testing/zstd_frames.h"

namespace feed::http {
namespace {

class TrickleSource final : public ByteSource {
 public:
  TrickleSource(std::string bytes, std::size_t step) : bytes_(std::move(bytes)), step_(step) {}
  std::expected<std::size_t, std::string> read(std::span<char> out) override {
    const std::size_t n = std::min({out.size(), step_, bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, n, out.data());
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t step_;
  std::size_t at_ = 0;
};

HttpResponse response_of(std::string body, std::size_t step = 3) {
  return HttpResponse{"http://127.0.0.1/x", 200,
                      std::make_unique<TrickleSource>(std::move(body), step)};
}

std::vector<std::string> lines_of(HttpResponse response) {
  auto lines = std::move(response).opened();
  EXPECT_TRUE(lines.has_value());
  std::vector<std::string> out;
  for (;;) {
    auto line = lines->next();
    EXPECT_TRUE(line.has_value()) << line.error().message;
    if (!line || !*line) return out;
    out.emplace_back(**line);
  }
}

TEST(BodyLines, SplitsOnLineFeedAndDropsOneCarriageReturn) {
  for (std::size_t step : {1, 2, 3, 1 << 20}) {
    EXPECT_EQ(lines_of(response_of("first\r\nsecond\n\nlast", step)),
              (std::vector<std::string>{"first", "second", "", "last"}));
  }
  EXPECT_EQ(lines_of(response_of("lone\r")), (std::vector<std::string>{"lone\r"}));
  EXPECT_EQ(lines_of(response_of("a\r\r\nb\n")), (std::vector<std::string>{"a\r", "b"}));
  EXPECT_TRUE(lines_of(response_of("")).empty());
}

TEST(BodyLines, LongLinesGrowTheBuffer) {
  const std::string big(300 * 1024, 'x');
  EXPECT_EQ(lines_of(response_of(big + "\n" + big, 70000)), (std::vector<std::string>{big, big}));
}

// A caller's limit cuts a longer line to limit + 1 bytes, unchecked, as soon as those are
// buffered, so the rest of a line of gigabytes is never held; the rest comes next.
TEST(BodyLines, ALineOverTheLimitComesBackCutOnceTheLimitIsPassed) {
  for (std::size_t step : {1, 7, 1 << 20}) {
    auto lines = response_of("12345\n1234567\n\xC3\x28\xC3\x28\xC3\x28x\n", step).opened();
    ASSERT_TRUE(lines);
    std::vector<std::string> got;
    while (auto line = lines->next(5)) {
      if (!*line) break;
      got.emplace_back(**line);
    }
    EXPECT_EQ(got,
              (std::vector<std::string>{"12345", "123456", "7", "\xC3\x28\xC3\x28\xC3\x28", "x"}));
  }
}

TEST(BodyLines, InvalidUtf8LineFailsAndReadingGoesOn) {
  auto lines = response_of("ok\n\xC3\x28\nafter\n").opened();
  ASSERT_TRUE(lines);
  EXPECT_EQ(**lines->next(), "ok");
  auto bad = lines->next();
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), (Unreachable{"http://127.0.0.1/x", std::string(kInvalidUtf8)}));
  EXPECT_EQ(**lines->next(), "after");
}

TEST(Utf8, RejectsMalformedSequences) {
  EXPECT_TRUE(is_valid_utf8("plain ascii, long enough for the word path"));
  EXPECT_TRUE(is_valid_utf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"));
  for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                          "\xF8\x88\x80\x80\x80", "\xE2\x82", "abcdefgh\x80", "\xFF"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  }
}

TEST(Text, ReadsWholeBodyAndChecksUtf8) {
  EXPECT_EQ(*response_of("{\"a\":1}\n").text(), "{\"a\":1}\n");
  EXPECT_EQ(*response_of("ab").text(), "ab");  // shorter than the zstd magic
  EXPECT_EQ(*response_of("").text(), "");
  EXPECT_EQ(response_of("caf\xE9").text().error().message, kInvalidUtf8);
}

TEST(Zstd, MultiFrameBodyIsDecompressedWhileRead) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "{\"line\":" + std::to_string(i) + "}\n";
  const std::string compressed = testing_support::zstd_frames(text, 10000);
  ASSERT_EQ(compressed.substr(0, 4), kZstdMagic);
  for (std::size_t step : {1, 7, 1 << 20}) {
    EXPECT_EQ(*response_of(compressed, step).text(), text);
  }
  const auto lines = lines_of(response_of(compressed, 4096));
  ASSERT_EQ(lines.size(), 5000u);
  EXPECT_EQ(lines[4999], "{\"line\":4999}");
}

TEST(Zstd, TruncatedFrameFailsWithIncompleteFrame) {
  std::string text;
  for (std::uint32_t x = 1; text.size() < 100000; x = x * 1103515245u + 12345u) {
    text += std::to_string(x >> 8) + "\n";
  }
  const std::string compressed = testing_support::zstd_frames(text, 60000);
  // Inside the first frame, inside the last one, and one byte short of the end.
  for (std::size_t cut : {std::size_t{5}, compressed.size() - 100, compressed.size() - 1}) {
    auto text = response_of(compressed.substr(0, cut)).text();
    ASSERT_FALSE(text) << cut;
    EXPECT_EQ(text.error().message, kIncompleteFrame);
  }
}

TEST(Zstd, GarbageAfterTheMagicFailsWithTheLibraryError) {
  auto text = response_of(std::string(kZstdMagic) + std::string(64, '\xAA')).text();
  ASSERT_FALSE(text);
  EXPECT_NE(text.error().message, kIncompleteFrame);
  EXPECT_FALSE(text.error().message.empty());
}

}  // namespace
}  // namespace feed::http
