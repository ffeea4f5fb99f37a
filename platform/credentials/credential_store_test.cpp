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
  out += written ? "; written" : "; write failed";
  return out;
}

TEST(NoSecretService, NoSessionBusHoldsNoEntryAndCannotStoreOne) {
  testing_support::TempDir dir;
  const std::optional<std::string> addresses[] = {
      "unix:path=" + (dir.path() / "no-bus").string(),  // a bus that has gone
      std::nullopt,                                     // none, and no display to start one
  };
  for (const auto& address : addresses) {
    EXPECT_EQ(testing_support::in_child([&] {
                if (address) {
                  ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
                } else {
                  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
                  ::unsetenv("DISPLAY");
                }
                return probe();
              }),
              "read nothing; removed; write failed")
        << address.value_or("no address");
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
  const std::string answer = testing_support::in_child([&] {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    std::string out = probe();
    // The store's own text says why nothing can be stored.
    auto written = write(kEntry, "db-key");
    if (!written) out += " (" + written.error() + ")";
    return out;
  });
  EXPECT_TRUE(answer.starts_with("read nothing; removed; write failed (")) << answer;
  EXPECT_NE(answer.find("org.freedesktop.secrets"), std::string::npos) << answer;
}

}  // namespace
}  // namespace platform::credentials
