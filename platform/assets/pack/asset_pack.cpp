// quandrel_asset_pack <folder> <output.cpp> <name>
//
// The build step behind quandrel_embed_assets: reads every file below <folder>,
// compresses each with brotli at its highest quality, lays the paths out in a minimal
// perfect-hash table and writes a C++ source that defines
// `const platform::assets::Table& embedded::<name>()`. The output is rewritten only when
// its text changes, so an unchanged folder recompiles nothing.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/perfect_hash.h"

namespace fs = std::filesystem;

namespace {

struct File {
  std::string path;  // "/assets/index.js"
  std::string mime_type;
  std::string compressed;
  std::size_t size = 0;
};

// The Content-Type of a file by its extension; text is served as UTF-8, which is what the
// interface build writes.
std::string mime_type(const fs::path& file) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wasm", "application/wasm"},
  };
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (auto [e, t] : types) {
    if (ext == e) return std::string(t);
  }
  return "application/octet-stream";
}

bool compress(const std::string& in, bool is_font, std::string& out) {
  out.resize(BrotliEncoderMaxCompressedSize(in.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderMode mode = is_font ? BROTLI_MODE_FONT : BROTLI_MODE_GENERIC;
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, mode, in.size(),
                             reinterpret_cast<const std::uint8_t*>(in.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

void write_bytes(std::ostream& os, std::string_view bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  os << '"';
  std::size_t column = 0;
  for (unsigned char c : bytes) {
    os << "\\x" << hex[c >> 4] << hex[c & 15];
    if (++column == 32) {
      os << "\"\n    \"";
      column = 0;
    }
  }
  os << '"';
}

// A C++ string literal of plain text (paths and types: printable ASCII, checked).
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

int fail(const std::string& message) {
  std::fprintf(stderr, "quandrel_asset_pack: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return fail("usage: quandrel_asset_pack <folder> <output.cpp> <name>");
  fs::path folder = argv[1], output = argv[2];
  std::string name = argv[3];

  std::error_code ec;
  std::vector<File> files;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string path = "/" + it->path().lexically_relative(folder).generic_string();
    for (char c : path) {
      if (c < 0x20 || c > 0x7e) return fail("the file name " + path + " is not printable ASCII");
    }
    std::ifstream in(it->path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) return fail("cannot read " + it->path().string());
    File f{path, mime_type(it->path()), "", bytes.size()};
    if (!compress(bytes, f.mime_type.starts_with("font/"), f.compressed)) {
      return fail("brotli could not compress " + path);
    }
    files.push_back(std::move(f));
  }
  if (ec) return fail("cannot read the folder " + folder.string() + ": " + ec.message());
  std::sort(files.begin(), files.end(),
            [](const File& a, const File& b) { return a.path < b.path; });

  std::vector<std::string> keys;
  for (const auto& f : files) keys.push_back(f.path);
  auto layout = platform::assets::build_perfect_hash(keys);
  if (!layout) return fail(layout.error());
  std::vector<const File*> slots(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) slots[layout->slot_of_key[i]] = &files[i];

  std::ostringstream os;
  os << "// Generated by quandrel_asset_pack from " << folder.generic_string()
     << ": do not edit.\n#include \"embedded/" << name << ".h\"\n\nnamespace {\n\n";
  for (std::size_t s = 0; s < slots.size(); ++s) {
    os << "// " << slots[s]->path << "\nconstexpr char bytes_" << s << "[] =\n    ";
    write_bytes(os, slots[s]->compressed);
    os << ";\n\n";
  }
  os << "constexpr platform::assets::Asset slots[] = {\n";
  for (std::size_t s = 0; s < slots.size(); ++s) {
    os << "    {" << literal(slots[s]->path) << ", " << literal(slots[s]->mime_type) << ", {bytes_"
       << s << ", " << slots[s]->compressed.size() << "}, " << slots[s]->size << "},\n";
  }
  if (slots.empty()) os << "    {},\n";
  os << "};\n\nconstexpr std::uint32_t displacements[] = {";
  for (auto d : layout->displacements) os << d << ", ";
  if (layout->displacements.empty()) os << "0";
  os << "};\n\n}  // namespace\n\nconst platform::assets::Table& embedded::" << name
     << "() {\n  static constexpr platform::assets::Table table(std::span(slots, " << slots.size()
     << "), std::span(displacements, " << layout->displacements.size() << "), " << layout->seed
     << "u);\n  return table;\n}\n";

  std::string text = os.str();
  std::ifstream old(output, std::ios::binary);
  std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  if (previous == text) return 0;
  fs::path temp = output;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return fail("cannot write " + temp.string());
  }
  fs::rename(temp, output, ec);
  if (ec) return fail("cannot write " + output.string() + ": " + ec.message());
  return 0;
}
