#include "feed/http/response.h"

#include <algorithm>
#include <cctype>

#include "feed/http/utf8.h"
#include "feed/http/zstd_source.h"

namespace feed::http {

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  const auto same_name = [name](const HttpHeader& field) {
    return std::ranges::equal(field.name, name, [](unsigned char a, unsigned char b) {
      return std::tolower(a) == std::tolower(b);
    });
  };
  const auto found = std::ranges::find_if(headers, same_name);
  if (found == headers.end()) return std::nullopt;
  return std::string_view(found->value);
}

std::expected<BodyLines, Unreachable> HttpResponse::opened() && {
  auto plain = std::make_unique<BufferedReader>(std::move(body));
  auto head = plain->peek(kZstdMagic.size());
  if (!head) return std::unexpected(Unreachable{url, std::move(head.error())});
  if (*head != kZstdMagic) return BodyLines(std::move(url), std::move(plain));
  auto decoded = zstd_decompressing(std::move(plain));
  if (!decoded) return std::unexpected(Unreachable{url, std::move(decoded.error())});
  return BodyLines(std::move(url), std::make_unique<BufferedReader>(std::move(*decoded)));
}

std::expected<std::string, Unreachable> HttpResponse::text() && {
  auto lines = std::move(*this).opened();
  if (!lines) return std::unexpected(std::move(lines.error()));
  std::string out;
  if (auto read = lines->reader().read_to_end(out); !read) {
    return std::unexpected(Unreachable{lines->url(), std::move(read.error())});
  }
  if (!is_valid_utf8(out))
    return std::unexpected(Unreachable{lines->url(), std::string(kInvalidUtf8)});
  return out;
}

}  // namespace feed::http
