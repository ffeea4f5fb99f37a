// A stand-in for the installed program in tests of the updater: it prints the version it
// was built with (QUANDREL_PROBE_VERSION) and exits, so a test can tell which program an
// update left in place.
#include <cstdio>

int main() {
  std::puts(QUANDREL_PROBE_VERSION);
  return 0;
}
