#include "testing/node_tool.h"

#include <filesystem>

#include "testing/run_program.h"

namespace testing_support {

std::string node_dir() { return QUANDREL_NODE_DIR; }

std::expected<std::string, std::string> run_node(const std::string& script,
                                                 const std::vector<std::string>& args) {
  const std::filesystem::path dir = node_dir();
  if (!std::filesystem::exists(dir / "node_modules")) {
    return std::unexpected("the Node.js test tools are not installed in " + dir.string() +
                           ": run scripts/install-deps");
  }
  std::vector<std::string> argv = {"node", (dir / script).string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, dir);
}

}  // namespace testing_support
