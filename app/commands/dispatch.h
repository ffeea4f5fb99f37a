// Runs one request of a known command and answers it, exactly once.
//
// A quick command runs on the calling thread and is answered before dispatch returns; a
// task is moved, request and all, onto the pool for blocking work (off_thread), which
// answers it when its body ends. A body that throws is answered with the error kind
// "internal" and the exception's text; a Reply that throws is ignored. Nothing thrown
// leaves dispatch, so a host may call it from a callback that must not unwind.
//
// The request is left moved-from when the command is a task. Called from one thread at a
// time (the host's main thread); tasks run concurrently with it and with each other.
#pragma once

#include "app/commands/command.h"
#include "app/commands/context.h"
#include "platform/ipc/request.h"

namespace quandrel_lib::commands {

void dispatch(const Command& command, const Context& context,
              platform::ipc::Request& request) noexcept;

}  // namespace quandrel_lib::commands
