// Runs a program found on PATH to its end and gives back what it printed: the one way
// tests run the command-line tools they check against (Node.js readers, minisign,
// b2sum).
//
// A program that cannot be started, or that exits with a status other than 0, is
// answered with an error text naming it, its exit status and its standard error, so a
// test fails clearly instead of passing without having checked anything.
//
// Thread safety: any number of calls may run at once.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Runs `argv` (argv[0] looked up on PATH) with the process's environment, in `dir` when
// given, with standard input empty. Answers its standard output.
std::expected<std::string, std::string> run_program(
    const std::vector<std::string>& argv, const std::optional<std::filesystem::path>& dir = {});

}  // namespace testing_support
