#include "store/day/row_order.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace store::day {

namespace {

struct Contract {
  std::int32_t expiry;
  std::uint64_t strike_bits;
  bool is_call;

  friend bool operator==(const Contract&, const Contract&) = default;
  friend auto operator<=>(const Contract& a, const Contract& b) {
    return std::tie(a.expiry, a.strike_bits, a.is_call) <=>
           std::tie(b.expiry, b.strike_bits, b.is_call);
  }
};

struct ContractHash {
  std::size_t operator()(const Contract& c) const {
    std::uint64_t h = c.strike_bits * 0x9E3779B97F4A7C15ull;
    h ^= (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.expiry)) << 1 | c.is_call) *
         0xC2B2AE3D27D4EB4Full;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

Contract contract_of(const engine::market::Quote& q) {
  return {q.expiry, std::bit_cast<std::uint64_t>(q.strike),
          q.right == engine::types::OptionType::Call};
}

}  // namespace

std::vector<std::uint32_t> row_positions(
    std::span<const engine::market::Snapshot* const> snapshots) {
  using engine::market::Snapshot;
  std::vector<std::size_t> first_row(snapshots.size());
  std::size_t rows = 0;
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    first_row[i] = rows;
    rows += snapshots[i]->quotes.size();
  }
  assert(rows < std::numeric_limits<std::uint32_t>::max());

  // Contract ids in order of first sight. A chain quotes mostly the same contracts in the
  // same order bar after bar, so the contract at the same place in the previous snapshot
  // is tried before the hash table.
  std::vector<Contract> contracts;
  std::unordered_map<Contract, std::uint32_t, ContractHash> ids;
  std::vector<std::uint32_t> id_of_row(rows);
  const Snapshot* previous = nullptr;
  std::size_t previous_first = 0;
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    const Snapshot& s = *snapshots[i];
    for (std::size_t k = 0; k < s.quotes.size(); ++k) {
      const Contract c = contract_of(s.quotes[k]);
      std::uint32_t id;
      if (previous != nullptr && k < previous->quotes.size() &&
          contracts[id_of_row[previous_first + k]] == c) {
        id = id_of_row[previous_first + k];
      } else {
        auto [it, fresh] = ids.try_emplace(c, static_cast<std::uint32_t>(contracts.size()));
        if (fresh) contracts.push_back(c);
        id = it->second;
      }
      id_of_row[first_row[i] + k] = id;
    }
    previous = &s;
    previous_first = first_row[i];
  }

  // The rank of every contract in file order.
  std::vector<std::uint32_t> by_rank(contracts.size());
  std::iota(by_rank.begin(), by_rank.end(), 0u);
  std::ranges::sort(by_rank,
                    [&](std::uint32_t a, std::uint32_t b) { return contracts[a] < contracts[b]; });
  // next[id]: the next free position of that contract's rows.
  std::vector<std::uint32_t> count(contracts.size(), 0);
  for (std::uint32_t id : id_of_row) ++count[id];
  std::vector<std::uint32_t> next(contracts.size());
  std::uint32_t start = 0;
  for (std::uint32_t id : by_rank) {
    next[id] = start;
    start += count[id];
  }

  // Rows visited in minute order (snapshots ordered stably by minute) land in minute order
  // within their contract.
  std::vector<std::uint32_t> by_minute(snapshots.size());
  std::iota(by_minute.begin(), by_minute.end(), 0u);
  std::ranges::stable_sort(by_minute, [&](std::uint32_t a, std::uint32_t b) {
    return snapshots[a]->time.minute_et < snapshots[b]->time.minute_et;
  });
  std::vector<std::uint32_t> positions(rows);
  for (std::uint32_t i : by_minute) {
    const std::size_t n = snapshots[i]->quotes.size();
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t row = first_row[i] + k;
      positions[row] = next[id_of_row[row]]++;
    }
  }
  return positions;
}

}  // namespace store::day
