// The browser test host's hold on a load's read-back: while the test holds the gate, a load
// that reaches its read-back stops right after the progress message that says so (the one
// with `reading`, load_progress.h) has been handed to the page, and waits there until the
// test opens the gate. The page meanwhile shows the reading line with Cancel, for as long
// as the test needs, where a real read-back of the fixtures' few days would be over in
// milliseconds; a cancel pressed then ends the read-back before its first day.
//
// It sees the messages by wrapping the Page of every request (wrap): the channels the
// command opens through it send through the gate. Open, it only passes them on.
//
// Thread safety: every member may be called from any thread; a held load waits on the
// thread that sent the message (the load's own).
#pragma once

#include <memory>

#include "platform/ipc/request.h"

namespace browser_host {

class ReadBackGate {
 public:
  ReadBackGate();  // open

  // From now on a load reaching its read-back waits there.
  void hold();
  // Every waiting load goes on, and none waits any more (as at start).
  void open();

  // `page` with every channel it opens sending through this gate. The wrapped page and its
  // channels may outlive the gate.
  std::shared_ptr<platform::ipc::Page> wrap(std::shared_ptr<platform::ipc::Page> page) const;

  struct State;  // shared with the channels it wraps

 private:
  std::shared_ptr<State> state_;
};

}  // namespace browser_host
