// The real program under Xvfb: its window shows the page, a second launch on the same
// data folder does not start a second program (whatever its runtime folder), a restarted
// program waits for the one it replaces, and every start-up failure ends with status 101.
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_dir.h"

// Last: Xlib's macros (Status, None, ...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace quandrel_lib {
namespace {

using namespace std::chrono_literals;

const std::string program = QUANDREL_BINARY_DIR "/desktop/main/quandrel";

// The environment of a program run: this process's, with changes (a null value removes
// the variable).
using Changes = std::map<std::string, std::optional<std::string>>;

// One run of the program, with its standard error in a file; ended (SIGTERM) when
// the object goes, if it has not ended itself.
class ProgramRun {
 public:
  ProgramRun(const std::filesystem::path& dir, const Changes& changes)
      : err_(dir / ("stderr-" + std::to_string(++count_))) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      auto eq = entry.find('=');
      env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : changes) {
      if (value) {
        env[name] = *value;
      } else {
        env.erase(name);
      }
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    int e = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (e != 0) pid_ = -1;
  }
  ~ProgramRun() {
    if (!status_ && pid_ > 0) {
      kill(pid_, SIGTERM);
      wait(60s);
    }
  }

  pid_t pid() const { return pid_; }

  // The exit status once the program has ended within `timeout`.
  std::optional<int> wait(std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!status_ && pid_ > 0) {
      int status = 0;
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() >= end) break;
      std::this_thread::sleep_for(20ms);
    }
    return status_;
  }

  std::string errors() const {
    std::stringstream text;
    text << std::ifstream(err_).rdbuf();
    return text.str();
  }

 private:
  static inline int count_ = 0;
  std::filesystem::path err_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The X server the tests run under, and the program's windows on it.
class Screen {
 public:
  // Another program's window can go between listing it and asking about it: the request
  // then fails (BadWindow) and the window is skipped, where Xlib's own handler would end
  // this process.
  Screen() : display_(XOpenDisplay(nullptr)) {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Screen() {
    if (display_) XCloseDisplay(display_);
  }
  Display* display() const { return display_; }

  // The mapped top-level windows titled "Quandrel".
  std::vector<Window> windows() const {
    std::vector<Window> out;
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return out;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      char* name = nullptr;
      if (XGetWindowAttributes(display_, children[i], &attributes) &&
          attributes.map_state == IsViewable && XFetchName(display_, children[i], &name) && name) {
        if (std::string(name) == "Quandrel") out.push_back(children[i]);
      }
      if (name) XFree(name);
    }
    if (children) XFree(children);
    return out;
  }

  std::optional<Window> wait_for_window(std::chrono::milliseconds timeout) const {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      auto open = windows();
      if (!open.empty()) return open.front();
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  // The window's pixels (RGB), or nothing.
  GdkPixbuf* shot(Window window) const {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window, &a)) return nullptr;
    XImage* image = XGetImage(display_, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, a.width, a.height);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        unsigned long p = XGetPixel(image, x, y);
        guchar* out = pixels + y * stride + x * 3;
        out[0] = (p >> 16) & 0xff;
        out[1] = (p >> 8) & 0xff;
        out[2] = p & 0xff;
      }
    }
    XDestroyImage(image);
    return pixbuf;
  }

 private:
  Display* display_;
};

// How many colours a picture has (up to `enough`): a drawn page has many, an empty
// window one.
std::size_t colours(GdkPixbuf* pixbuf, std::size_t enough) {
  std::set<unsigned> seen;
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < gdk_pixbuf_get_height(pixbuf) && seen.size() < enough; y += 3) {
    for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); x += 3) {
      const guchar* p = pixels + y * stride + x * 3;
      seen.insert((p[0] << 16) | (p[1] << 8) | p[2]);
    }
  }
  return seen.size();
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(screen_.display(), nullptr) << "no X display"; }
  Program() {
    for (const char* run : {"run", "run-2", "run-3"}) {
      std::filesystem::create_directories(dir_.path() / run);
      chmod((dir_.path() / run).c_str(), 0700);
    }
  }
  std::filesystem::path data_home() const { return dir_.path() / "data"; }
  std::filesystem::path data_dir() const { return data_home() / "org.quandrel.Quandrel"; }
  // The environment of a session with the runtime folder `run`.
  Changes session(const char* run = "run") const {
    return {{"XDG_RUNTIME_DIR", (dir_.path() / run).string()},
            {"XDG_DATA_HOME", data_home().string()}};
  }
  // As session(run), without a session bus: such a launch cannot hand over.
  Changes without_bus(const char* run) const {
    Changes changes = session(run);
    changes["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (dir_.path() / "no-bus").string();
    return changes;
  }
  std::filesystem::path lock_file() const { return data_dir() / "instance.lock"; }

  testing_support::TempDir dir_;
  Screen screen_;
};

TEST_F(Program, TheWindowOpensAtItsSizeAndShowsThePage) {
  ProgramRun run(dir_.path(), session());
  auto window = screen_.wait_for_window(60s);
  ASSERT_TRUE(window) << run.errors();
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(screen_.display(), *window, &a));
  EXPECT_EQ(a.width, 1280);
  EXPECT_EQ(a.height, 800);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(screen_.display(), *window, &hints, &supplied));
  EXPECT_EQ(hints.min_width, 960);
  EXPECT_EQ(hints.min_height, 600);

  // Wait until the page is drawn, then keep a screenshot for a person to look at.
  GdkPixbuf* shot = nullptr;
  auto end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < end) {
    if (shot) g_object_unref(shot);
    shot = screen_.shot(*window);
    if (shot && colours(shot, 50) >= 50) break;
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_NE(shot, nullptr);
  EXPECT_GE(colours(shot, 50), 50u) << "the window shows no page";
  std::this_thread::sleep_for(1s);  // let the page's start-up answers arrive
  g_object_unref(shot);
  shot = screen_.shot(*window);
  EXPECT_TRUE(gdk_pixbuf_save(shot, "quandrel_window.png", "png", nullptr, nullptr));
  g_object_unref(shot);

  // One program, holding the lock in its data directory, which holds nothing else yet.
  EXPECT_EQ(screen_.windows().size(), 1u);
  std::stringstream holder;
  holder << std::ifstream(lock_file()).rdbuf();
  EXPECT_EQ(holder.str(), std::to_string(run.pid()) + "\n");
  std::vector<std::filesystem::path> entries;
  for (const auto& entry : std::filesystem::directory_iterator(data_dir()))
    entries.push_back(entry.path());
  EXPECT_EQ(entries, std::vector<std::filesystem::path>{lock_file()});
  EXPECT_FALSE(run.wait(0ms)) << run.errors();
}

TEST_F(Program, ASecondLaunchDoesNotStartASecondProgram) {
  ProgramRun first(dir_.path(), session());
  ASSERT_TRUE(screen_.wait_for_window(60s)) << first.errors();

  // Through the session bus a second launch hands over to the first and ends, whatever
  // its runtime folder.
  ProgramRun second(dir_.path(), session("run-2"));
  EXPECT_EQ(second.wait(30s), 0) << second.errors();

  // One that cannot hand over is refused by the data folder's lock, in the same runtime
  // folder or another (an ssh or cron session on the same data).
  for (const char* run : {"run", "run-3"}) {
    ProgramRun refused(dir_.path(), without_bus(run));
    EXPECT_EQ(refused.wait(30s), 101) << run;
    EXPECT_NE(refused.errors().find("running the application failed: Quandrel is already running "
                                    "(process " +
                                    std::to_string(first.pid()) + ")\n"),
              std::string::npos)
        << run << ": " << refused.errors();
  }
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(screen_.windows().size(), 1u);
  EXPECT_FALSE(first.wait(0ms)) << first.errors();

  // A program on another data folder is not this one's business: it opens its window.
  Changes elsewhere = without_bus("run-3");
  elsewhere["XDG_DATA_HOME"] = (dir_.path() / "other-data").string();
  ProgramRun other(dir_.path(), elsewhere);
  auto end = std::chrono::steady_clock::now() + 60s;
  while (screen_.windows().size() < 2 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(screen_.windows().size(), 2u) << other.errors();
  EXPECT_FALSE(other.wait(0ms)) << other.errors();
}

TEST_F(Program, WhenTheDataDirectoryCannotBeResolvedStartUpEndsWith101) {
  Changes unresolved = session();
  unresolved["XDG_DATA_HOME"] = "relative/data";
  unresolved["HOME"] = std::nullopt;
  ProgramRun run(dir_.path(), unresolved);
  EXPECT_EQ(run.wait(60s), 101);
  EXPECT_NE(run.errors().find("running the application failed: cannot resolve the data "
                              "directory: neither XDG_DATA_HOME nor HOME is an absolute path\n"),
            std::string::npos)
      << run.errors();
  EXPECT_TRUE(screen_.windows().empty());
}

// A restart: the program its holder started waits for the holder to let go of the lock,
// then opens its window. This test plays the holder (it is the program's parent).
TEST_F(Program, ARestartedProgramWaitsForTheOneItReplaces) {
  std::filesystem::create_directories(data_dir());
  int fd = open(lock_file().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  std::string pid = std::to_string(getpid()) + "\n";
  ASSERT_EQ(write(fd, pid.data(), pid.size()), static_cast<ssize_t>(pid.size()));

  ProgramRun run(dir_.path(), session());
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(screen_.windows().empty()) << "it did not wait";
  EXPECT_FALSE(run.wait(0ms)) << run.errors();
  close(fd);
  EXPECT_TRUE(screen_.wait_for_window(60s)) << run.errors();
}

}  // namespace
}  // namespace quandrel_lib
