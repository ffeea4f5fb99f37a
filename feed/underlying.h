// The index or stock that a chain belongs to.
//
// Which of the two it is decides which price history a vendor client asks for; the symbol
// is kept exactly as given (no trimming, no change of letter case).
//
// JSON form: {"kind": "index" | "stock", "symbol": "<text>"}, both members required, in
// either order, other members ignored; or the pair ["stock", "SPY"]. Any other kind of
// value is "invalid type: ..., expected adjacently tagged enum Underlying".
#pragma once

#include <string>
#include <type_traits>
#include <variant>

#include "platform/json/tagged.h"

namespace feed {

namespace underlying {

struct Index {
  std::string symbol;
  friend bool operator==(const Index&, const Index&) = default;
};

struct Stock {
  std::string symbol;
  friend bool operator==(const Stock&, const Stock&) = default;
};

constexpr auto json_declaration(std::type_identity<Index>) {
  return platform::json::transparent(&Index::symbol);
}
constexpr auto json_declaration(std::type_identity<Stock>) {
  return platform::json::transparent(&Stock::symbol);
}

}  // namespace underlying

struct Underlying : std::variant<underlying::Index, underlying::Stock> {
  using variant::variant;

  bool is_index() const { return std::holds_alternative<underlying::Index>(*this); }
  const std::string& symbol() const {
    return std::visit([](const auto& u) -> const std::string& { return u.symbol; }, *this);
  }
};

// Stored format: the names "index" and "stock" never change.
constexpr auto json_declaration(std::type_identity<Underlying>) {
  return platform::json::adjacently_tagged<Underlying>("Underlying", "kind", "symbol",
                                                       {"index", "stock"});
}

}  // namespace feed
