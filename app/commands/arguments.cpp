/*
 * Turns a channel string into its page channel, and walks the argument object once to record where
 * each wanted key's value starts. locate opens the object, visits each member, marks the cursor at
 * a matching key's value and skips every value. read later rewinds to a mark. A key seen twice or
 * an unreadable object ends the walk with a refusal text. missing and refused build the texts that
 * name the key.
 */
#include "app/commands/arguments.h"

#include "app/commands/answer.h"
#include "platform/ipc/channel_argument.h"

namespace quandrel_lib::commands {

platform::json::Status ArgumentReader<ChannelArgument>::read(platform::json::TextCursor& cursor,
                                                             ChannelArgument& out,
                                                             platform::ipc::Page* page) {
  constexpr std::string_view kExpected = "a channel \"__CHANNEL__:<id>\"";
  auto kind = cursor.peek();
  if (!kind) return std::unexpected(kind.error());
  // A number, object or other non-string is refused with the expected form before any string is
  // read.
  if (*kind != platform::json::Kind::String) return std::unexpected(cursor.unexpected(kExpected));
  auto text = cursor.read_string();
  if (!text) return std::unexpected(text.error());
  const auto id = platform::ipc::channel_id(*text);
  if (!id) {
    return std::unexpected(cursor.fail(
        platform::json::invalid_value(platform::json::describe_string(*text), kExpected)));
  }
  // Without a page no id can resolve, so the argument is refused like an unknown channel; a
  // channel that comes back empty is refused the same way.
  auto channel = page != nullptr ? page->channel(*id) : std::nullopt;
  if (!channel || !*channel) {
    return std::unexpected(cursor.fail("the page has no channel " + std::to_string(*id)));
  }
  out = std::move(*channel);
  return {};
}

std::expected<ArgumentObject, std::string> ArgumentObject::locate(
    std::string_view command, std::string_view arguments, std::span<const std::string_view> keys) {
  ArgumentObject object(command, arguments, keys);
  platform::json::TextCursor& cursor = object.cursor_;
  auto unreadable = [&](const platform::json::Error& error) {
    return std::unexpected(invalid_arguments_text(command, error.message()));
  };
  if (auto begun = cursor.begin_object(); !begun) return unreadable(begun.error());
  std::string_view name;
  while (true) {
    auto more = cursor.next_member(name);
    if (!more) return unreadable(more.error());
    if (!*more) break;
    std::size_t i = 0;
    while (i < keys.size() && !(keys[i].size() == name.size() && keys[i] == name)) ++i;
    if (i < keys.size()) {
      if (object.marks_[i]) {
        return std::unexpected(
            object.refused(i, cursor.fail(platform::json::duplicate_field(keys[i])).message()));
      }
      // The mark is taken before the skip, so read can rewind to the value's first byte.
      object.marks_[i] = cursor.mark();
    }
    if (auto skipped = cursor.skip(); !skipped) {
      // Inside an argument's value (a lone surrogate, too deep a nesting) it is that
      // argument's refusal; elsewhere the object as a whole is unreadable.
      if (i < keys.size()) return std::unexpected(object.refused(i, skipped.error().message()));
      return unreadable(skipped.error());
    }
  }
  if (auto finished = cursor.finish(); !finished) return unreadable(finished.error());
  return object;
}

std::string ArgumentObject::missing(std::size_t i) const {
  return missing_argument_text(command_, keys_[i]);
}

std::string ArgumentObject::refused(std::size_t i, std::string_view reason) const {
  return invalid_argument_text(command_, keys_[i], reason);
}

}  // namespace quandrel_lib::commands
