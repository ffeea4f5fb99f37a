// ui/first_paint: the time from starting a navigation in headless Chromium to the shell's
// tabs being shown, against the browser test host, beside the time to load an empty page
// from the same host (ui/first_paint/blank). The counter vs_blank is the shell's mean over
// the blank page's; the interface should stay under 3.
//
// Both benchmarks drive one Node process (ui/e2e/first_paint.mjs), which keeps the host and
// the browser running between navigations; each navigation opens a fresh page.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

class FirstPaint {
 public:
  static FirstPaint& instance() {
    static FirstPaint driver;
    return driver;
  }

  double navigate(const char* kind) {
    std::fprintf(to_, "%s\n", kind);
    std::fflush(to_);
    return std::stod(line());
  }

 private:
  FirstPaint() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("no pipe");
    const pid_t child = fork();
    if (child == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      setenv("QUANDREL_BROWSER_HOST", QUANDREL_BROWSER_HOST, 1);
      execlp("node", "node", QUANDREL_SOURCE_DIR "/ui/e2e/first_paint.mjs", nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
    if (line() != "ready") throw std::runtime_error("ui/e2e/first_paint.mjs did not start");
  }

  std::string line() {
    char buffer[256];
    if (std::fgets(buffer, sizeof buffer, from_) == nullptr) {
      throw std::runtime_error("ui/e2e/first_paint.mjs ended");
    }
    std::string text(buffer);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

double blank_mean = 0;

void BM_FirstPaintBlank(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    const double seconds = FirstPaint::instance().navigate("blank");
    total += seconds;
    state.SetIterationTime(seconds);
  }
  blank_mean = total / static_cast<double>(state.iterations());
}

void BM_FirstPaintShell(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    const double seconds = FirstPaint::instance().navigate("shell");
    total += seconds;
    state.SetIterationTime(seconds);
  }
  if (blank_mean > 0) {
    state.counters["vs_blank"] = total / static_cast<double>(state.iterations()) / blank_mean;
  }
}

}  // namespace

// The blank page first, so the shell's counter can name its ratio to it.
BENCHMARK(BM_FirstPaintBlank)->Name("ui/first_paint/blank")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FirstPaintShell)->Name("ui/first_paint")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
