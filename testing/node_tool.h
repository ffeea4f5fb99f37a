// Runs one of the Node.js test tools in testing/node (readers and writers that we did not
// write, installed from the committed package-lock.json by scripts/install-deps) and
// gives back what it printed.
//
// A missing `node`, tools that were never installed, or a script that fails are answered
// with an error text that says so, so that a test fails clearly instead of passing
// without having checked anything.
//
// Thread safety: any number of calls may run at once.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// The folder of the tools (the compile definition QUANDREL_NODE_DIR).
std::string node_dir();

// What keeps the tools from running, said for a test's failure ("... node_modules/
// parquet-wasm is missing: run scripts/install-deps"), or nothing when every package of
// package.json is installed and `node` is on the PATH. A test that reads the tools'
// output checks this first, so that it fails with the reason instead of reading nothing.
std::optional<std::string> missing_node_tools();

// Runs `node <node_dir()>/<script> <args>...` with that folder as working directory.
// Answers its standard output when it exits with status 0; otherwise a text with the exit
// status and its standard error.
std::expected<std::string, std::string> run_node(const std::string& script,
                                                 const std::vector<std::string>& args);

}  // namespace testing_support
