// A chain written as text, for tests that compare whole chains at a glance.
#pragma once

#include <string>
#include <vector>

#include "engine/market/snapshot.h"

namespace testing_support {

// One snapshot a line: "<minute> <spot> [<strike> <expiry - day><C|P> <bid>/<ask>] ...",
// with "+<n> " in front when the snapshot's date is n days after `day`; numbers as an
// ostream writes them (six significant digits).
std::string chain_text(const std::vector<engine::market::Snapshot>& chain,
                       engine::market::DayNumber day);

}  // namespace testing_support
