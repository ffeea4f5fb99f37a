// Running a piece of a test in a child process of its own, for what must not touch the
// test process: a resource limit, a mount namespace, an environment that GLib reads once.
//
// The child is a fork of the caller, so the caller must not be running other threads that
// hold locks (a test body that starts none is fine). The child runs `body`, hands its text
// back through a pipe and exits at once, without running the test process's exit handlers.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// The text `body` returned in a child process, or "child failed: ..." when the child ended
// without handing one back (it crashed or was killed).
std::string in_child(const std::function<std::string()>& body);

// Each body run in a child process of its own, all at the same time: the texts they
// returned, in the order of `bodies`, each as in_child answers it.
std::vector<std::string> in_children(const std::vector<std::function<std::string()>>& bodies);

// In a child: mounts a tmpfs of `bytes` bytes on the folder `dir`, inside a mount namespace
// of this process alone (as root, or in a user namespace of its own where the system
// allows unprivileged ones), so a test can fill a real file system. Answers the reason
// when neither is allowed, or an empty text on success.
std::string mount_small_tmpfs(const std::filesystem::path& dir, std::size_t bytes);

}  // namespace testing_support
