// The interface in headless Chromium against the browser test host. Each benchmark drives
// one long-lived Node process (a script in ui/e2e/) that keeps the host and the browser
// running between measurements: it prints "ready", then answers each line it reads with
// one line, the seconds the page's own clock measured.
//
// ui/first_paint: from starting a navigation to the frame that shows the shell's tabs,
// beside the time to show an empty page from the same host (ui/first_paint/blank). The
// counter vs_blank is the shell's mean over the mean of blank pages shown alternately with
// it, one after each of its navigations, so a change of the machine's load during the run
// weighs on both alike; the interface should stay under 3. Each navigation opens a fresh
// page (ui/e2e/first_paint.mjs).
//
// ui/backtest_render: from a run's answer reaching the page to the frame after its tiles,
// its equity chart and a 2,000-trade table (the rows in view) are on screen; should stay
// under 100 ms. ui/backtest_render/equity_23k: the drawing of a 23,000-point equity curve,
// from choosing the equity view of a shown result to its chart being laid out (the curve
// thinned to the plot's width); should stay under one 16 ms frame. Its counter answer_ms is
// the time from that run's answer reaching the page to its tiles and exit reasons being laid
// out, most of it reading the 1.5 MB answer (ui/e2e/backtest_render.mjs).
//
// ui/sweep_render/10000: from the answer of a 10,000-combination sweep (100 × 100) reaching
// the page to the frame that painted its heatmap on the Sweeps screen, in a fresh page each
// time; /tall and /wide the same for grids of 10,000 × 1 and 1 × 10,000, which should paint
// within the time of the square one; /table the 100 × 100 with the runs table chosen;
// /scroll one view height down that table, from setting the scroll position to the frame
// that painted the rows come into view. The heatmaps and the table should stay under
// 200 ms, a scroll within a few frames (ui/e2e/sweep_render.mjs).
//
// ui/progress_messages: 20,000 progress messages of a load handed to the page's bridge in
// the host's batches, until the Data screen has painted the last one; the page should
// keep up, under 0.5 s in all, and render the progress line at most once per animation
// frame (the counter most_per_frame, beside frames and renders; ui/e2e/
// progress_messages.mjs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

class NodeDriver {
 public:
  // The process of `script` (a file in ui/e2e/), started on first use and kept until the
  // benchmark program ends.
  static NodeDriver& of(const std::string& script) {
    static std::map<std::string, NodeDriver*> drivers;
    auto [at, fresh] = drivers.try_emplace(script, nullptr);
    if (fresh) at->second = new NodeDriver(script);
    return *at->second;
  }

  // Sends one request line and answers the seconds it measured.
  double measure(const char* kind) { return std::stod(ask(kind)); }

  // Sends one request line and answers the line that comes back.
  std::string ask(const char* request) {
    std::fprintf(to_, "%s\n", request);
    std::fflush(to_);
    return line();
  }

 private:
  explicit NodeDriver(const std::string& script) : script_(script) {
    const std::string path = QUANDREL_SOURCE_DIR "/ui/e2e/" + script;
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("no pipe");
    const pid_t child = fork();
    if (child == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      setenv("QUANDREL_BROWSER_HOST", QUANDREL_BROWSER_HOST, 1);
      execlp("node", "node", path.c_str(), nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
    if (line() != "ready") throw std::runtime_error(script_ + " did not start");
  }

  std::string line() {
    char buffer[256];
    if (std::fgets(buffer, sizeof buffer, from_) == nullptr) {
      throw std::runtime_error(script_ + " ended");
    }
    std::string text(buffer);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  std::string script_;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

// Times `kind` of `script` once per iteration; answers the mean seconds.
double run(benchmark::State& state, const char* script, const char* kind) {
  double total = 0;
  for (auto _ : state) {
    const double seconds = NodeDriver::of(script).measure(kind);
    total += seconds;
    state.SetIterationTime(seconds);
  }
  return total / static_cast<double>(state.iterations());
}

void BM_FirstPaintBlank(benchmark::State& state) { run(state, "first_paint.mjs", "blank"); }

void BM_FirstPaintShell(benchmark::State& state) {
  auto& driver = NodeDriver::of("first_paint.mjs");
  double shell = 0;
  double blank = 0;
  for (auto _ : state) {
    const double seconds = driver.measure("shell");
    shell += seconds;
    state.SetIterationTime(seconds);
    blank += driver.measure("blank");
  }
  state.counters["vs_blank"] = shell / blank;
}

void BM_BacktestRender(benchmark::State& state) { run(state, "backtest_render.mjs", "trades"); }

void BM_BacktestRenderEquity(benchmark::State& state) {
  double answered = 0;
  for (auto _ : state) {
    std::istringstream figures(NodeDriver::of("backtest_render.mjs").ask("equity"));
    double drawing = 0, from_answer = 0;
    if (!(figures >> drawing >> from_answer)) {
      state.SkipWithError("backtest_render.mjs answered no figures");
      return;
    }
    state.SetIterationTime(drawing);
    answered += from_answer;
  }
  state.counters["answer_ms"] = answered * 1000 / static_cast<double>(state.iterations());
}

void BM_SweepRender(benchmark::State& state, const char* kind) {
  run(state, "sweep_render.mjs", kind);
}

void BM_ProgressMessages(benchmark::State& state) {
  double frames = 0, renders = 0, most = 0;
  for (auto _ : state) {
    std::istringstream figures(NodeDriver::of("progress_messages.mjs").ask("run"));
    double seconds = 0, run_frames = 0, run_renders = 0, run_most = 0;
    if (!(figures >> seconds >> run_frames >> run_renders >> run_most)) {
      state.SkipWithError("progress_messages.mjs answered no figures");
      return;
    }
    state.SetIterationTime(seconds);
    frames += run_frames;
    renders += run_renders;
    most = std::max(most, run_most);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["frames"] = frames / runs;
  state.counters["renders"] = renders / runs;
  state.counters["most_per_frame"] = most;
}

}  // namespace

BENCHMARK(BM_FirstPaintBlank)
    ->Name("ui/first_paint/blank")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_FirstPaintShell)
    ->Name("ui/first_paint")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_BacktestRender)
    ->Name("ui/backtest_render")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_BacktestRenderEquity)
    ->Name("ui/backtest_render/equity_23k")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_SweepRender, heatmap, "heatmap")
    ->Name("ui/sweep_render/10000")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_SweepRender, tall, "tall")
    ->Name("ui/sweep_render/10000/tall")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_SweepRender, wide, "wide")
    ->Name("ui/sweep_render/10000/wide")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_SweepRender, table, "table")
    ->Name("ui/sweep_render/10000/table")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_SweepRender, scroll, "scroll")
    ->Name("ui/sweep_render/10000/scroll")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_ProgressMessages)
    ->Name("ui/progress_messages")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
