// One entry of the command table: a command's name, where it runs, its argument keys and
// its body.
//
// A body is a function `R body(const Context&, A1, ..., An)`: the arguments are read by
// key, in order, with the readers of their types (arguments.h), and what the body returns
// is the answer (answer.h). quick<body>(name, keys...) runs it on the thread that calls
// the handler, before the handler returns; task<body>(name, keys...) runs it, argument
// reading included, on the pool for blocking work (runtime/off_thread.h). The number of
// keys must match the body's arguments.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/commands/answer.h"
#include "app/commands/arguments.h"
#include "app/commands/context.h"
#include "platform/ipc/request.h"

namespace quandrel_lib::commands {

// One request as a body's invoker sees it. Borrows everything.
struct Invocation {
  const Context& context;
  std::string_view command;
  std::string_view arguments;
  platform::ipc::Page* page;
};

enum class Runs : std::uint8_t { Quick, Task };

struct Command {
  std::string_view name;
  Runs runs;
  std::array<std::string_view, kMaxArguments> keys;
  std::size_t key_count;
  Answer (*invoke)(const Command&, const Invocation&);

  std::span<const std::string_view> argument_keys() const { return {keys.data(), key_count}; }
};

namespace detail {

template <class F>
struct Body;

template <class R, class... A>
struct Body<R (*)(const Context&, A...)> {
  static constexpr std::size_t kArity = sizeof...(A);

  template <auto F>
  static Answer invoke(const Command& command, const Invocation& call) {
    if constexpr (kArity == 0) {
      return answer_of(call.command, F(call.context));
    } else {
      auto arguments = read_arguments<std::remove_cvref_t<A>...>(
          call.command, call.arguments, command.argument_keys(), call.page);
      if (!arguments) return refusal(arguments.error());
      return answer_of(
          call.command,
          std::apply([&](auto&... a) { return F(call.context, std::move(a)...); }, *arguments));
    }
  }
};

template <auto F, class... Keys>
constexpr Command entry(std::string_view name, Runs runs, Keys... keys) {
  using B = Body<decltype(F)>;
  static_assert(sizeof...(Keys) == B::kArity, "one key per argument of the body");
  return {name, runs, {std::string_view(keys)...}, sizeof...(Keys), &B::template invoke<F>};
}

}  // namespace detail

template <auto F, class... Keys>
constexpr Command quick(std::string_view name, Keys... keys) {
  return detail::entry<F>(name, Runs::Quick, keys...);
}

template <auto F, class... Keys>
constexpr Command task(std::string_view name, Keys... keys) {
  return detail::entry<F>(name, Runs::Task, keys...);
}

// The command of that exact name (byte for byte), or nullptr. Allocates nothing.
const Command* find_command(std::string_view name);

}  // namespace quandrel_lib::commands
