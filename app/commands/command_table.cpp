// The program's commands. Adding a command is one entry: its name as the page sends it,
// where it runs (quick: on the calling thread; task: on the pool for blocking work), its
// body and the keys of the body's arguments, in order.
#include <string_view>

#include "app/cache/cache_commands.h"
#include "app/chain/chain_commands.h"
#include "app/chain/load_chain.h"
#include "app/chain/loaded_runs.h"
#include "app/commands/command.h"
#include "app/defaults/defaults.h"
#include "app/export/export_csv.h"
#include "app/library/library_commands.h"
#include "app/loading/detect_terminal.h"
#include "app/pricing/pricing_commands.h"
#include "app/settings/data_settings.h"
#include "app/synthetic/synthetic_runs.h"

namespace quandrel_lib::commands {

namespace {

constexpr Command kCommands[] = {
    quick<&engine_version>("engine_version"),
    quick<&default_strategy>("default_strategy"),
    quick<&default_sweep>("default_sweep"),
    quick<&solve_iv>("solve_iv", "req"),
    quick<&price_option>("price_option", "req"),
    quick<&run_synthetic_backtest>("run_synthetic_backtest", "req"),
    quick<&run_synthetic_sweep>("run_synthetic_sweep", "req"),
    quick<&loaded_chain>("loaded_chain"),
    quick<&cancel_load>("cancel_load"),
    task<&load_chain>("load_chain", "source", "request", "onProgress"),
    task<&run_loaded_backtest>("run_loaded_backtest", "spec"),
    task<&run_loaded_sweep>("run_loaded_sweep", "sweep"),
    task<&cache_usage>("cache_usage"),
    task<&clear_cached_series>("clear_cached_series", "key"),
    task<&saved_strategies>("saved_strategies"),
    task<&save_strategy>("save_strategy", "spec"),
    task<&delete_strategy>("delete_strategy", "name"),
    task<&data_settings>("data_settings"),
    task<&save_databento_key>("save_databento_key", "key"),
    task<&clear_databento_key>("clear_databento_key"),
    task<&export_backtest_csv>("export_backtest_csv", "kind", "result"),
    task<&export_sweep_csv>("export_sweep_csv", "result"),
    task<&detect_terminal>("detect_terminal"),
};

}  // namespace

const Command* find_command(std::string_view name) {
  // Told apart by length first: most names fail there without a byte compared.
  for (const Command& command : kCommands) {
    if (command.name.size() == name.size() && command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace quandrel_lib::commands
