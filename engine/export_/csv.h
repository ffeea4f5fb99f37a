// The two CSV primitives every export file is made of: one quoted field and one line.
//
// The folder and namespace are spelt `export_` because `export` is a C++ keyword.
//
// Both functions append to a caller-owned buffer and never clear or reread it, so a whole
// file is built by appending rows one after another. Lines end with a single line feed,
// never a carriage return; no byte-order mark is written. Pure functions, callable from
// any thread on distinct buffers.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace engine::export_ {

// Appends `field` to `out`. A field holding a line feed, a carriage return, a double
// quote or a comma is wrapped in double quotes with every double quote doubled; any other
// field (spaces, tabs, semicolons and non-ASCII text included) is appended unchanged, so
// an empty field appends nothing.
void escape(std::string_view field, std::string& out);

// Appends the escaped cells separated by commas, then one line feed. An empty list (or a
// single empty cell) appends the line feed alone.
void row(std::span<const std::string> cells, std::string& out);

}  // namespace engine::export_
