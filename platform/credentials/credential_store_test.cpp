// The credential store on machines without any Secret Service. Each case runs in a child
// process with the session bus address it needs, so GLib's one bus connection per process
// never sees another case's, and the user's own keyring is never reached.
#include "platform/credentials/credential_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace platform::credentials {
namespace {

const Entry kEntry{"quandrel-test", "databento"};

// What the three calls answer, in one line.
std::string probe() {
  std::string out;
  auto got = read(kEntry);
  out += got ? (*got ? "read a key" : "read nothing") : "read failed: " + got.error();
  auto removed = remove(kEntry);
  out += removed ? "; removed" : "; remove failed: " + removed.error();
  auto written = write(kEntry, "db-key");
  out += written ? "; written" : "; write failed: " + written.error();
  return out;
}

// What the three calls answer where no Secret Service runs: no entry, and a write that
// says so rather than how GLib failed to reach a bus or a provider.
const std::string kNoStore = "read nothing; removed; write failed: " + std::string(kNoStoreText);

TEST(NoSecretService, NoSessionBusHoldsNoEntryAndCannotStoreOne) {
  testing_support::TempDir dir;
  const struct {
    const char* what;
    std::optional<std::string> address, display;
  } cases[] = {
      {"a bus that has gone", "unix:path=" + (dir.path() / "no-bus").string(), std::nullopt},
      // GLib would start a bus for the display with dbus-launch ("Failed to execute child
      // process “dbus-launch”" where it is not installed, a failed launch where it is).
      {"no bus, a display", std::nullopt, ":99"},
      {"no bus and no display to start one for", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing_support::in_child([&] {
                for (const auto& [name, value] :
                     {std::pair{"DBUS_SESSION_BUS_ADDRESS", c.address}, {"DISPLAY", c.display}}) {
                  value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
                }
                return probe();
              }),
              kNoStore)
        << c.what;
  }
}

// A private session bus that can start no service: no Secret Service provider on it.
class BusWithoutProvider {
 public:
  explicit BusWithoutProvider(const std::filesystem::path& dir) {
    const auto config = dir / "bus.conf";
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir="
        << dir.string()
        << "</listen><policy context=\"default\"><allow send_destination=\"*\" "
           "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>\n";
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    const std::string config_arg = "--config-file=" + config.string();
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(config_arg.c_str()),
                    const_cast<char*>("--nofork"), const_cast<char*>("--print-address=3"), nullptr};
    if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char c;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
    ::close(fds[0]);
  }
  ~BusWithoutProvider() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

TEST(NoSecretService, ABusWithoutAProviderHoldsNoEntryAndCannotStoreOne) {
  testing_support::TempDir dir;
  const BusWithoutProvider bus(dir.path());
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  EXPECT_EQ(testing_support::in_child([&] {
              ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
              return probe();
            }),
            kNoStore);
}

}  // namespace
}  // namespace platform::credentials
