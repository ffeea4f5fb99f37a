// Fuzz target of the Databento line readers: any bytes as lines of the day's answers.
// Every line is read by the general reader and the quick quote reader, which must agree
// wherever the quick one takes the line; the lines then build a window's chain, as a fetch
// feeds them: definition lines, a line "--", quote lines, and after another "--" the next
// day's definitions. The chain's snapshots come out in time order.
#include <string_view>

#include "databento/dbn/quick_quote.h"
#include "databento/parse_line.h"
#include "databento/window_chain.h"
#include "fuzz/driver.h"

namespace {

void check_readers_agree(std::string_view line) {
  const auto general = databento::parse_line(line);
  databento::dbn::Record quick;
  if (!databento::dbn::read_quote_quickly(line, quick)) return;
  fuzz::check(general.has_value(), "a line the quick reader takes reads");
  fuzz::check(quick.hd.has_value() == general->hd.has_value() &&
                  (!quick.hd || quick.hd->instrument_id == general->hd->instrument_id),
              "the quick reader gives the same header");
  fuzz::check(quick.utc_seconds() == general->utc_seconds(),
              "the quick reader gives the same time");
  fuzz::check(quick.market() == general->market(), "the quick reader gives the same market");
}

}  // namespace

void fuzz::fuzz_one(std::span<const std::uint8_t> input) {
  std::string_view rest(reinterpret_cast<const char*>(input.data()), input.size());
  const feed::ChainRequest request{.option_root = "SPXW",
                                   .underlying = feed::underlying::Index{"SPX"},
                                   .start = 19790,
                                   .end = 19799,
                                   .interval_minutes = 1,
                                   .max_dte = 30,
                                   .session_start_minute = 570,
                                   .session_end_minute = 960};
  databento::WindowChain chain(request);
  engine::market::DayNumber day = request.start;
  chain.start_day(day);
  bool quotes = false;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line == "--") {
      if (quotes) chain.start_day(++day);
      quotes = !quotes;
      continue;
    }
    check_readers_agree(line);
    (void)(quotes ? chain.add_quote(line) : chain.add_definition(line));
  }
  const auto snapshots = chain.snapshots();
  for (std::size_t i = 1; i < snapshots.size(); ++i)
    check(snapshots[i - 1].time < snapshots[i].time, "snapshots ascend in time");
}
