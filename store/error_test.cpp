/*
 * Tests the store error's JSON forms and how path_text renders path bytes. Each expected text
 * shows the kind under "error" and the payload under "detail", with a key error's detail as its
 * bare message.
 */
#include "store/error.h"

#include <errno.h>
#include <gtest/gtest.h>

namespace store {
namespace {

// Sorting members lets the expected strings put "cause" before "path" whatever order the records
// declare them in.
std::string sorted_json(const StoreError& e) {
  return platform::json::to_text(e, {.sort_members = true});
}

TEST(StoreError, JsonForms) {
  EXPECT_EQ(sorted_json(StoreError::io("/c/chains/SPX/1m/20240308.parquet", ENOENT)),
            R"j({"detail":{"cause":"No such file or directory (os error 2)",)j"
            R"j("path":"/c/chains/SPX/1m/20240308.parquet"},"error":"io"})j");
  EXPECT_EQ(sorted_json(StoreError::format("/c/x.parquet", "column bid is missing or mistyped")),
            R"j({"detail":{"cause":"column bid is missing or mistyped","path":"/c/x.parquet"},)j"
            R"j("error":"format"})j");
  EXPECT_EQ(sorted_json(KeyError{R"("a/b" is not an option root)"}),
            R"j({"detail":"\"a/b\" is not an option root","error":"key"})j");
  // ENOMEM given to io() comes out as kind memory, with the system's own text as cause.
  EXPECT_EQ(sorted_json(StoreError::io("/c/chains/SPX/1m", ENOMEM)),
            R"j({"detail":{"cause":"Cannot allocate memory (os error 12)",)j"
            R"j("path":"/c/chains/SPX/1m"},"error":"memory"})j");
  EXPECT_EQ(sorted_json(StoreError::memory("/c/x.parquet", "column strike zstd: out of memory")),
            R"j({"detail":{"cause":"column strike zstd: out of memory","path":"/c/x.parquet"},)j"
            R"j("error":"memory"})j");
}

// A surrogate lead is cut at its second byte, so each of its three bytes is replaced; the
// truncated four-byte tail keeps a three-byte prefix, replaced as one unit.
TEST(StoreError, PathTextReplacesIllFormedBytes) {
  struct Case {
    std::string raw, text;
  } cases[] = {
      {"/plain/ascii", "/plain/ascii"},
      {"/caf\xC3\xA9", "/caf\xC3\xA9"},  // well-formed two-byte sequence
      {"/a\xFF"
       "b",
       "/a\xEF\xBF\xBD"
       "b"},  // a byte that never starts one
      {"/a\xE2\x82"
       "b",
       "/a\xEF\xBF\xBD"
       "b"},  // a truncated sequence is one unit
      {"/\xED\xA0\x80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"/end\xF0\x9F\x98", "/end\xEF\xBF\xBD"},
  };
  // Streaming the raw bytes names the failing case.
  for (const auto& c : cases) EXPECT_EQ(path_text(c.raw), c.text) << c.raw;
}

}  // namespace
}  // namespace store
