/*
 * Checks that the Node.js tools folder has every dependency listed in its package.json installed
 * and that node is on the PATH, then runs a script from that folder through run_program. run_node
 * repeats the check on each call, so a missing tool yields its reason instead of a program
 * failure.
 */
#include "testing/node_tool.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/json/json.h"
#include "testing/run_program.h"

namespace testing_support {

std::string node_dir() { return QUANDREL_NODE_DIR; }

std::optional<std::string> missing_node_tools() {
  const std::filesystem::path dir = node_dir();
  std::ifstream in(dir / "package.json");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto package = platform::json::parse(text);
  const platform::json::Value* dependencies = package ? package->find("dependencies") : nullptr;
  // Without a dependencies object, whether package.json cannot be parsed or simply lacks it, no
  // package can be checked, so this counts as missing.
  if (dependencies == nullptr || dependencies->kind() != platform::json::Kind::Object) {
    return "no package list of the Node.js test tools in " + (dir / "package.json").string();
  }
  // A dependency counts as installed when node_modules/<name>/package.json exists; the first one
  // that does not is reported.
  for (const platform::json::Member& m : dependencies->as_object()) {
    const std::filesystem::path installed = dir / "node_modules" / m.name / "package.json";
    if (!std::filesystem::exists(installed)) {
      return "the Node.js test tools are not installed: " +
             (dir / "node_modules" / m.name).string() + " is missing; run scripts/install-deps";
    }
  }
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  // PATH is split on ':' and an empty entry means the current folder: "/usr/bin::/bin" tries
  // /usr/bin, then ., then /bin. An unset PATH tries nothing and reports node as missing.
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (::access((std::filesystem::path(folder.empty() ? "." : folder) / "node").c_str(), X_OK) ==
        0) {
      return std::nullopt;
    }
  }
  return std::string("node is not on the PATH (is Node.js installed? run scripts/install-deps)");
}

std::expected<std::string, std::string> run_node(const std::string& script,
                                                 const std::vector<std::string>& args) {
  const std::filesystem::path dir = node_dir();
  if (auto missing = missing_node_tools()) return std::unexpected(std::move(*missing));
  std::vector<std::string> argv = {"node", (dir / script).string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, dir);
}

}  // namespace testing_support
