// Reads a command's arguments from the one JSON object the page sent.
//
// Each argument has a key (the camelCase form of its parameter's name) and a type. The
// object is walked once to find every key, skipping the members no argument reads (among
// them "state", which the page may send and the handler never reads); then the arguments
// are read in the order of the command's keys, each with the JSON reader of its type
// (ArgumentReader below), straight from the text: no tree is built. The first failure,
// in that order, is the answer, as a plain text naming the command:
//   the arguments are not one JSON object   "invalid args for command `c`: <reason>"
//   a key is missing                         "command c missing required key k"
//   a key is given twice                     "invalid args `k` for command `c`: duplicate
//                                            field `k`"
//   a value the reader refuses               "invalid args `k` for command `c`: <reason>"
// The reader's reasons end with " at line L column C" of the argument text.
//
// A channel argument (ChannelArgument) is the JSON string "__CHANNEL__:<id>", turned into
// its sending end through the page that sent the request; a page without that channel
// refuses the argument.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/ipc/request.h"
#include "platform/json/json.h"

namespace quandrel_lib::commands {

// The most arguments a command takes.
inline constexpr std::size_t kMaxArguments = 3;

// The sending end of an ordered channel of the page.
using ChannelArgument = std::unique_ptr<platform::ipc::Channel>;

// Reads a value of T; specialised for the types that are not read by their JSON codec.
template <class T>
struct ArgumentReader {
  static platform::json::Status read(platform::json::TextCursor& cursor, T& out,
                                     platform::ipc::Page*) {
    return platform::json::codec<T>.read(cursor, out);
  }
};

template <>
struct ArgumentReader<ChannelArgument> {
  static platform::json::Status read(platform::json::TextCursor& cursor, ChannelArgument& out,
                                     platform::ipc::Page* page);
};

// Where each key's value starts in the argument text.
class ArgumentObject {
 public:
  // Walks `arguments` for `keys`; the refusal text when it is not one object or a key is
  // given twice.
  static std::expected<ArgumentObject, std::string> locate(std::string_view command,
                                                           std::string_view arguments,
                                                           std::span<const std::string_view> keys);

  // The value of keys[i], or the refusal text (the key is missing, or its value refused).
  template <class T>
  std::expected<T, std::string> read(std::size_t i, platform::ipc::Page* page) {
    if (!marks_[i]) return std::unexpected(missing(i));
    cursor_.rewind(*marks_[i]);
    T value{};
    if (auto read = ArgumentReader<T>::read(cursor_, value, page); !read) {
      return std::unexpected(refused(i, read.error().message()));
    }
    return value;
  }

 private:
  ArgumentObject(std::string_view command, std::string_view arguments,
                 std::span<const std::string_view> keys)
      : command_(command), keys_(keys), cursor_(arguments) {}

  std::string missing(std::size_t i) const;
  std::string refused(std::size_t i, std::string_view reason) const;

  std::string_view command_;
  std::span<const std::string_view> keys_;
  platform::json::TextCursor cursor_;
  std::array<std::optional<platform::json::TextCursor::Mark>, kMaxArguments> marks_;
};

// Every argument of Args, keys[i] naming the i-th, or the refusal text of the first that
// cannot be read.
template <class... Args>
std::expected<std::tuple<Args...>, std::string> read_arguments(
    std::string_view command, std::string_view arguments, std::span<const std::string_view> keys,
    platform::ipc::Page* page) {
  static_assert(sizeof...(Args) <= kMaxArguments);
  auto object = ArgumentObject::locate(command, arguments, keys);
  if (!object) return std::unexpected(std::move(object.error()));
  std::tuple<Args...> values;
  std::optional<std::string> refusal;
  [&]<std::size_t... Is>(std::index_sequence<Is...>) {
    (void)(([&] {
      auto value = object->template read<Args>(Is, page);
      if (!value) {
        refusal = std::move(value.error());
        return false;
      }
      std::get<Is>(values) = std::move(*value);
      return true;
    }() && ...));
  }
  (std::index_sequence_for<Args...>{});
  if (refusal) return std::unexpected(std::move(*refusal));
  return values;
}

}  // namespace quandrel_lib::commands
