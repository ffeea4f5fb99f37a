/*
 * Gives each sweep axis its caption, size and value texts, and writes one axis value into a
 * strategy. Every member dispatches with std::visit over the variant base that the axis is cast
 * to. Captions come from a per-type table, except for a leg-strike axis: it counts legs from 1
 * and, when the leg exists, adds a suffix taken from that leg's strike-selector mode. Value texts
 * go through one overload per value type.
 */
#include "engine/sweep/sweep_axis.h"

#include <string_view>
#include <utility>

#include "engine/sweep/format_number.h"

namespace engine::sweep {
namespace {

// The decimal digits of n + 1, carried in text so that the largest leg number does not
// wrap to 0.
std::string plus_one(std::uint64_t n) {
  // n + 1 is done on the digits, so 2^64 - 1 needs no wider integer: each '9' from the right
  // becomes '0' until a digit can be raised, so 129 gives 130, and 99 falls through to "1" + "00".
  std::string digits = std::to_string(n);
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return digits;
    }
    *it = '0';
  }
  return "1" + digits;
}

std::string text_of(std::uint32_t v) { return std::to_string(v); }
std::string text_of(double v) { return format_number(v); }
std::string text_of(const std::string& v) { return v; }
template <class T>
std::string text_of(const std::optional<T>& v) {
  // An absent value prints "off"; a present one uses the overload for its value type.
  return v ? text_of(*v) : "off";
}

template <class A>
constexpr std::string_view caption_of() {
  using namespace axis;
  // There is one branch per axis type that has a fixed caption; LegStrike is captioned in label
  // instead.
  if constexpr (std::is_same_v<A, EntryDte>) return "entry DTE";
  if constexpr (std::is_same_v<A, EntryTime>) return "entry time";
  if constexpr (std::is_same_v<A, ProfitTargetPct>) return "profit target %";
  if constexpr (std::is_same_v<A, StopLossPct>) return "stop loss %";
  if constexpr (std::is_same_v<A, ExitTime>) return "exit time";
  if constexpr (std::is_same_v<A, ExitAtDte>) return "exit DTE";
  if constexpr (std::is_same_v<A, MaxDaysInTrade>) return "max days";
  if constexpr (std::is_same_v<A, Contracts>) return "contracts";
  if constexpr (std::is_same_v<A, PercentOfCapital>) return "capital %";
}

std::string strike_caption(const types::StrikeSelector& selector) {
  struct {
    std::string_view operator()(types::strike::Delta) const { return " delta"; }
    std::string_view operator()(types::strike::OffsetPct) const { return " offset %"; }
    std::string_view operator()(types::strike::Absolute) const { return " strike"; }
  } suffix;
  // Each suffix starts with a space, so it can be appended directly after the leg number.
  return std::string(std::visit(suffix, selector));
}

}  // namespace

std::string SweepAxis::label(std::span<const types::LegSpec> legs) const {
  return std::visit(
      [&]<class A>(const A& a) -> std::string {
        if constexpr (std::is_same_v<A, axis::LegStrike>) {
          std::string caption = "leg " + plus_one(a.leg);
          // A leg outside legs gets no suffix, because there is no selector whose mode could be
          // named.
          if (a.leg < legs.size()) caption += strike_caption(legs[a.leg].strike);
          return caption;
        } else {
          return std::string(caption_of<A>());
        }
      },
      static_cast<const variant&>(*this));
}

std::size_t SweepAxis::size() const {
  return std::visit([](const auto& a) { return a.values.size(); },
                    static_cast<const variant&>(*this));
}

std::vector<std::string> SweepAxis::value_texts() const {
  return std::visit(
      [](const auto& a) {
        std::vector<std::string> texts;
        texts.reserve(a.values.size());
        for (const auto& v : a.values) texts.push_back(text_of(v));
        return texts;
      },
      static_cast<const variant&>(*this));
}

bool apply_axis(const SweepAxis& axis, std::size_t index, types::StrategySpec& strategy) {
  struct {
    std::size_t i;
    types::StrategySpec& s;
    // Each overload assigns through the comma operator and answers true; only the leg-strike
    // overload can answer false.
    bool operator()(const axis::EntryDte& a) const { return s.entry.dte = a.values[i], true; }
    bool operator()(const axis::EntryTime& a) const { return s.entry.time_et = a.values[i], true; }
    bool operator()(const axis::ProfitTargetPct& a) const {
      return s.exit.profit_target_pct = a.values[i], true;
    }
    bool operator()(const axis::StopLossPct& a) const {
      return s.exit.stop_loss_pct = a.values[i], true;
    }
    bool operator()(const axis::ExitTime& a) const { return s.exit.time_et = a.values[i], true; }
    bool operator()(const axis::ExitAtDte& a) const { return s.exit.at_dte = a.values[i], true; }
    bool operator()(const axis::MaxDaysInTrade& a) const {
      return s.exit.max_days_in_trade = a.values[i], true;
    }
    bool operator()(const axis::Contracts& a) const {
      // Assigning a whole new Sizing alternative switches the mode, whatever it was before.
      return s.sizing = types::sizing::Contracts{a.values[i]}, true;
    }
    bool operator()(const axis::PercentOfCapital& a) const {
      return s.sizing = types::sizing::PercentOfCapital{a.values[i]}, true;
    }
    bool operator()(const axis::LegStrike& a) const {
      // This is checked before indexing, so an out-of-range leg leaves the strategy untouched.
      if (a.leg >= s.legs.size()) return false;
      // Whatever the selector's mode, only its value changes, so a delta leg stays a delta leg.
      std::visit([&](auto& selector) { selector.value = a.values[i]; }, s.legs[a.leg].strike);
      return true;
    }
  } apply{index, strategy};
  return std::visit(apply, static_cast<const SweepAxis::variant&>(axis));
}

}  // namespace engine::sweep
