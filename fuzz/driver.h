// The one entry point of a fuzz target, and the program around it (driver.cpp).
//
// Each target (<name>_fuzz.cpp) defines fuzz_one: it hands the input to the reader it
// covers and checks what the reader promises of any input (an answer or an error, never a
// crash; read-back agreeing with what was written). A broken promise ends the program with
// abort(), which the fuzzer and the corpus replay both count as a finding.
//
// The program built with AFL++'s compiler runs fuzz_one in AFL++'s persistent mode when
// it is started without arguments (afl-fuzz starts it so). Started with arguments, any
// build replays them instead: each argument is a file, or a folder whose files are replayed
// in name order; the replay prints how many inputs it read and fails on an unreadable one.
// The corpus replay tests (ctest -R '^fuzz\.') and the script's replay of findings start
// it so.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace fuzz {

void fuzz_one(std::span<const std::uint8_t> input);

// Ends the program as a finding when `holds` is false, naming the broken promise.
void check(bool holds, std::string_view promise);

}  // namespace fuzz
