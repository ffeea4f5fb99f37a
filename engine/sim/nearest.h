// The rule by which a strike selector keeps its choice among candidates offered in quote
// order: the first with the smallest distance, where a distance that is not a number loses
// to every number. One rule for every way of choosing (position.h, delta_search.h), so that
// they cannot differ in a tie.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace engine::sim {

template <class Id = std::uint32_t>
class Nearest {
 public:
  // Only a strictly smaller distance (or a number after a non-number) replaces the choice.
  void offer(Id candidate, double distance) {
    if (!best_ || (std::isnan(distance_) && !std::isnan(distance)) || distance < distance_) {
      best_ = candidate;
      distance_ = distance;
    }
  }
  std::optional<Id> best() const { return best_; }

 private:
  std::optional<Id> best_;
  double distance_ = 0;
};

}  // namespace engine::sim
