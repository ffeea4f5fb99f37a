/*
 * Runs a command's invoker inline or on the off-thread pool and routes its Answer to the request's
 * Reply. A quick command is invoked and delivered within dispatch. A task moves the request into a
 * shared_ptr that both pool callbacks hold, so it lives until its answer is delivered. Anything
 * thrown becomes an internal rejection, and deliver swallows failures of the Reply.
 */
#include "app/commands/dispatch.h"

#include <exception>
#include <memory>
#include <utility>

#include "app/runtime/off_thread.h"

namespace quandrel_lib::commands {

namespace {

void deliver(platform::ipc::Reply* reply, Answer answer) noexcept {
  // A request without a Reply is still run; only its answer is dropped here.
  if (reply == nullptr) return;
  try {
    if (answer.resolved) {
      reply->resolve(std::move(answer.json));
    } else {
      reply->reject(std::move(answer.json));
    }
  } catch (...) {
  }
}

Answer internal_answer(std::exception_ptr failure) {
  return rejection(internal_failure(std::move(failure)));
}

Answer invoke(const Command& command, const Context& context,
              const platform::ipc::Request& request) {
  return command.invoke(command, {context, request.command, request.arguments, request.page.get()});
}

void start_task(const Command& command, const Context& context,
                std::shared_ptr<platform::ipc::Request> request) {
  off_thread(
      [&command, context, request]() -> std::expected<Answer, AppError> {
        return invoke(command, context, *request);
      },
      [request](std::expected<Answer, AppError> answer) {
        try {
          deliver(request->reply.get(), answer ? std::move(*answer) : rejection(answer.error()));
        } catch (...) {
        }
      });
}

}  // namespace

void dispatch(const Command& command, const Context& context,
              platform::ipc::Request& request) noexcept {
  try {
    if (command.runs == Runs::Quick) {
      Answer answer;
      try {
        answer = invoke(command, context, request);
      } catch (...) {
        // A throw of any type, not only a std::exception, is turned into an internal rejection
        // here.
        answer = internal_answer(std::current_exception());
      }
      deliver(request.reply.get(), std::move(answer));
      return;
    }
    // Allocated before the request moves, so that a failure here can still answer it.
    auto owned = std::make_shared<platform::ipc::Request>(std::move(request));
    start_task(command, context, std::move(owned));
  } catch (...) {
    // Only memory can run out here; the request has not moved yet.
    try {
      deliver(request.reply.get(), internal_answer(std::current_exception()));
    } catch (...) {
    }
  }
}

}  // namespace quandrel_lib::commands
