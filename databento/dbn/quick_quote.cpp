#include "databento/dbn/quick_quote.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "databento/text.h"
#include "platform/json/bytes8.h"

namespace databento::dbn {
namespace {

namespace bytes8 = platform::json::bytes8;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_special(unsigned char c) {
  return c == '"' || c == '\\' || c < 0x20 || c >= 0x80;
}

constexpr std::array<bool, 256> kSpace = [] {
  std::array<bool, 256> table{};
  table[' '] = table['\t'] = table['\n'] = table['\r'] = true;
  return table;
}();

// A cursor over one line that gives up (answers false) at anything outside the shape.
// Between tokens it never rests on a blank: each token skips the blanks after it.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {
    space();
  }

  bool at_end() const { return p_ == end_; }

  // The next token is the byte `c`: take it.
  bool take(char c) {
    if (!take_here(c)) return false;
    space();
    return true;
  }

  bool next_is(char c) const { return p_ != end_ && *p_ == c; }

  // A string without escapes and of printable ASCII only; `out` views its content.
  [[gnu::always_inline]] bool string(std::string_view& out) {
    if (!take_here('"')) return false;
    const char* start = p_;
    while (end_ - p_ >= 8) {
      if (const std::uint64_t stops = bytes8::string_stops(bytes8::load(p_))) {
        p_ += bytes8::first(stops);
        return close_string(start, out);
      }
      p_ += 8;
    }
    while (p_ != end_ && !is_special(static_cast<unsigned char>(*p_))) ++p_;
    return close_string(start, out);
  }

  // A member name and its colon.
  bool name(std::string_view& out) { return string(out) && take(':'); }

  // After a member: true with `more` set when a comma or the closing brace follows.
  bool after_member(bool& more) {
    if (take(',')) {
      more = true;
      return next_is('"');  // no trailing comma
    }
    more = false;
    return take('}');
  }

  // A value of a member that is not read: a string, a number or a literal.
  [[gnu::always_inline]] bool skip_scalar() {
    if (p_ == end_) return false;
    std::string_view ignored;
    switch (*p_) {
      case '"':
        return string(ignored);
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  // A time or price: null (absent), an integer, or a string of digits, both within 64 bits.
  bool scalar(std::optional<Scalar>& out) {
    if (p_ == end_) return false;
    if (*p_ == 'n') {
      out.reset();
      return literal("null");
    }
    const bool quoted = *p_ == '"';
    if (quoted) ++p_;
    const std::optional<std::int64_t> value = integer(/*quoted=*/quoted);
    if (!value || (quoted && !take_here('"'))) return false;
    out.emplace(std::in_place_index<0>, *value);
    space();
    return true;
  }

  // An unsigned 32-bit integer written as a JSON number without sign, fraction or exponent.
  bool u32(std::uint32_t& out) {
    if (p_ != end_ && *p_ == '-') return false;
    const std::optional<std::int64_t> value = integer(/*quoted=*/false);
    if (!value || *value > std::numeric_limits<std::uint32_t>::max()) return false;
    out = static_cast<std::uint32_t>(*value);
    space();
    return true;
  }

 private:
  [[gnu::always_inline]] void space() {
    if (p_ != end_ && kSpace[static_cast<unsigned char>(*p_)]) [[unlikely]] {
      while (p_ != end_ && kSpace[static_cast<unsigned char>(*p_)]) ++p_;
    }
  }

  // At the byte that ended a string: a closing quote ends it well.
  bool close_string(const char* start, std::string_view& out) {
    if (!take_here('"')) return false;
    out = std::string_view(start, static_cast<std::size_t>(p_ - 1 - start));
    space();
    return true;
  }

  // The next byte, with no blank before it, is `c`: take it.
  bool take_here(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  // A decimal integer within 64 bits, read in one pass (a day holds millions): the digits
  // of a quoted text (leading zeros allowed), or a JSON integer with an optional "-" (no
  // leading zero, and no fraction or exponent after it).
  [[gnu::always_inline]] std::optional<std::int64_t> integer(bool quoted) {
    const bool negative = !quoted && p_ != end_ && *p_ == '-';
    if (negative) ++p_;
    const char* start = p_;
    std::uint64_t magnitude = 0;
    const std::size_t count = bytes8::read_digits(p_, end_, magnitude);
    p_ += count;
    if (count == 0 || count > bytes8::kExactDigits) return std::nullopt;
    if (!quoted && ((*start == '0' && count > 1) ||
                    (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')))) {
      return std::nullopt;
    }
    constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
    if (magnitude > kMax + (negative ? 1 : 0)) return std::nullopt;
    return negative ? static_cast<std::int64_t>(0 - magnitude)
                    : static_cast<std::int64_t>(magnitude);
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    space();
    return true;
  }

  // A JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  [[gnu::always_inline]] bool number() {
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
    }
    space();
    return true;
  }

  bool digits() {
    const char* start = p_;
    while (end_ - p_ >= 8 && bytes8::non_digits(bytes8::load(p_)) == 0) p_ += 8;
    while (p_ != end_ && is_digit(*p_)) ++p_;
    return p_ != start;
  }

  const char* p_;
  const char* end_;
};

// The members of an object after its opening brace, each handed to `member` (which reads
// its value, answering false to give up), up to and including the closing brace.
template <class Member>
bool members(Scanner& s, Member member) {
  if (s.take('}')) return true;
  for (bool more = true; more;) {
    std::string_view key;
    if (!s.name(key) || !member(key) || !s.after_member(more)) return false;
  }
  return true;
}

// A member read at most once: the general reader refuses a repeated one.
bool first_time(bool& seen) {
  if (seen) return false;
  seen = true;
  return true;
}

bool header(Scanner& s, std::optional<Header>& out) {
  if (!s.take('{')) return false;
  Header hd;
  bool seen_id = false;
  bool seen_event = false;
  const bool read = members(s, [&](std::string_view key) {
    if (key == "instrument_id") return first_time(seen_id) && s.u32(hd.instrument_id);
    if (key == "ts_event") return first_time(seen_event) && s.scalar(hd.ts_event);
    return s.skip_scalar();
  });
  if (!read || !seen_id) return false;
  out = std::move(hd);
  return true;
}

bool levels(Scanner& s, std::optional<Level>& out) {
  if (!s.take('[')) return false;
  if (s.take(']')) return true;
  if (!s.take('{')) return false;
  Level level;
  bool seen_bid = false;
  bool seen_ask = false;
  const bool read = members(s, [&](std::string_view key) {
    if (key == "bid_px") return first_time(seen_bid) && s.scalar(level.bid_px);
    if (key == "ask_px") return first_time(seen_ask) && s.scalar(level.ask_px);
    return s.skip_scalar();
  });
  if (!read || !s.take(']')) return false;  // a second level: left to the general reader
  out = std::move(level);
  return true;
}

}  // namespace

bool read_quote_quickly(std::string_view line, Record& record) {
  Scanner s(trim(line));
  if (!s.take('{')) return false;
  bool seen_hd = false;
  bool seen_recv = false;
  bool seen_levels = false;
  const bool read = members(s, [&](std::string_view key) {
    if (key == "hd") {
      if (!first_time(seen_hd)) return false;
      return s.next_is('n') ? s.skip_scalar() : header(s, record.hd);
    }
    if (key == "ts_recv") return first_time(seen_recv) && s.scalar(record.ts_recv);
    if (key == "levels") return first_time(seen_levels) && levels(s, record.first_level);
    if (key == "raw_symbol") return false;
    return s.skip_scalar();
  });
  return read && s.at_end();
}

}  // namespace databento::dbn
