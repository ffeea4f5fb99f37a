#include "databento/dbn/quick_quote.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "databento/text.h"

namespace databento::dbn {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A cursor over one line that gives up (answers false) at anything outside the shape.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool at_end() {
    space();
    return p_ == end_;
  }

  // The next non-blank byte is `c`: take it.
  bool take(char c) {
    space();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  bool next_is(char c) {
    space();
    return p_ != end_ && *p_ == c;
  }

  // A string without escapes and of printable ASCII only; `out` views its content.
  bool string(std::string_view& out) {
    if (!take('"')) return false;
    const char* start = p_;
    while (p_ != end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out = std::string_view(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return true;
      }
      if (c < 0x20 || c >= 0x80 || c == '\\') return false;
      ++p_;
    }
    return false;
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
  bool skip_scalar() {
    space();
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
        return number(ignored);
    }
  }

  // A time or price: null (absent), an integer, or a string of digits, both within 64 bits.
  bool scalar(std::optional<Scalar>& out) {
    space();
    if (p_ == end_) return false;
    if (*p_ == 'n') {
      out.reset();
      return literal("null");
    }
    std::string_view digits;
    if (*p_ == '"') {
      if (!string(digits) || digits.empty()) return false;
      for (char c : digits) {
        if (!is_digit(c)) return false;
      }
    } else if (!number(digits) || !integer_lexeme(digits)) {
      return false;
    }
    std::int64_t value = 0;
    const auto [at, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || at != digits.data() + digits.size()) return false;
    out.emplace(std::in_place_index<0>, value);
    return true;
  }

  // An unsigned 32-bit integer written without sign, fraction or exponent.
  bool u32(std::uint32_t& out) {
    std::string_view digits;
    if (!number(digits) || !integer_lexeme(digits) || digits.front() == '-') return false;
    const auto [at, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return ec == std::errc() && at == digits.data() + digits.size();
  }

 private:
  void space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  // A JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number(std::string_view& lexeme) {
    space();
    const char* start = p_;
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
    lexeme = std::string_view(start, static_cast<std::size_t>(p_ - start));
    return true;
  }

  bool digits() {
    const char* start = p_;
    while (p_ != end_ && is_digit(*p_)) ++p_;
    return p_ != start;
  }

  static bool integer_lexeme(std::string_view lexeme) {
    return lexeme.find_first_of(".eE") == std::string_view::npos;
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

std::optional<Record> read_quote_quickly(std::string_view line) {
  Scanner s(trim(line));
  if (!s.take('{')) return std::nullopt;
  Record record;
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
  if (!read || !s.at_end()) return std::nullopt;
  return record;
}

}  // namespace databento::dbn
