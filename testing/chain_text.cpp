/*
 * Writes each snapshot of a chain as one line of text, with dates and quote expiries given as day
 * offsets from `day`; the date offset is left out when it is zero.
 */
#include "testing/chain_text.h"

#include <sstream>

namespace testing_support {

std::string chain_text(const std::vector<engine::market::Snapshot>& chain,
                       engine::market::DayNumber day) {
  std::ostringstream out;
  for (const auto& s : chain) {
    if (s.time.date != day) out << "+" << s.time.date - day << " ";
    out << s.time.minute_et << " " << s.spot;
    for (const auto& q : s.quotes) {
      out << " [" << q.strike << " " << q.expiry - day
          << (q.right == engine::types::OptionType::Call ? "C " : "P ") << q.bid << "/" << q.ask
          << "]";
    }
    out << "\n";
  }
  return out.str();
}

}  // namespace testing_support
