/*
 * Finds embedded assets by path in a perfect-hash table and inflates their brotli-compressed
 * bytes. find hashes the path once, picks the bucket's displacement and from it the one slot the
 * path could occupy.
 */
#include "platform/assets/asset_table.h"

#include <brotli/decode.h>

#include "platform/assets/path_hash.h"

namespace platform::assets {

const Asset* Table::find(std::string_view path) const {
  if (slots_.empty()) return nullptr;
  std::uint64_t h = path_hash(path, seed_);
  // The hash chooses a bucket, and the bucket's displacement then places the path in a slot.
  std::uint32_t displacement = displacements_[h % displacements_.size()];
  const Asset& candidate = slots_[slot_of(h, displacement, slots_.size())];
  // A perfect hash sends any string to some slot, so the stored path must match; an unknown path
  // returns null.
  return candidate.path == path ? &candidate : nullptr;
}

std::expected<std::string, std::string> decompress(const Asset& asset) {
  // The buffer holds exactly the recorded size, so output that would be larger makes the decoder
  // fail rather than grow the buffer.
  std::string out(asset.size, '\0');
  std::size_t written = out.size();
  auto result = BrotliDecoderDecompress(
      asset.compressed.size(), reinterpret_cast<const std::uint8_t*>(asset.compressed.data()),
      &written, reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS) {
    return std::unexpected("the embedded asset " + std::string(asset.path) + " is damaged");
  }
  // Decoding can succeed with fewer bytes than recorded; that is reported as an error too.
  if (written != asset.size) {
    return std::unexpected("the embedded asset " + std::string(asset.path) + " has " +
                           std::to_string(written) + " bytes, not " + std::to_string(asset.size));
  }
  return out;
}

}  // namespace platform::assets
