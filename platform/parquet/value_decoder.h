// Decoders of the values section of one data page, for each encoding the reader knows.
// They read borrowed bytes of outside input (the page buffer outlives them) and hand
// out values a batch at a time, so that a page that encodes many values in few bytes
// never needs them all in memory. Internal to the reader.
//
// P is the physical value: std::int32_t (INT32), double (DOUBLE) or std::uint8_t
// (BOOLEAN, 0 or 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/parquet/error.h"
#include "platform/parquet/metadata.h"

namespace platform::parquet {

template <class P>
class ValueDecoder {
 public:
  virtual ~ValueDecoder() = default;
  // Writes the next `count` values. Answers false when the page's bytes end first or
  // hold something malformed (such as a dictionary index beyond the dictionary).
  virtual bool next(P* out, std::size_t count) = 0;
};

// A decoder of the `count` values in `bytes` encoded as `encoding`. `dictionary` holds
// the chunk's dictionary for the dictionary encodings (empty when the chunk has none).
// Format when the encoding does not apply to P, the dictionary is missing, or the
// section cannot hold the values (a size or header already wrong).
template <class P>
Result<std::unique_ptr<ValueDecoder<P>>> make_value_decoder(format::PageEncoding encoding,
                                                            std::span<const std::uint8_t> bytes,
                                                            std::size_t count,
                                                            std::span<const P> dictionary,
                                                            bool has_dictionary);

}  // namespace platform::parquet
