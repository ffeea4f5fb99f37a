// The one FIFO back to the page: order of messages and answers, exactly one answer,
// page loads, and many threads at once.
#include "platform/ipc/outbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/json/json.h"

namespace platform::ipc {
namespace {

// What a page would see, in the order the transport was handed it.
struct Wire : Transport {
  std::vector<std::string> events;  // "batch <seq> <text>" or "answer <text>"
  // Records each batch with its sequence number, so tests can check the numbering and order of
  // what the page would receive.
  void send_batch(std::uint64_t seq, std::string batch) override {
    events.push_back("batch " + std::to_string(seq) + " " + batch);
  }
};

struct Answer final : PendingAnswer {
  explicit Answer(Wire& wire) : wire(wire) {}
  // Answers land in the same event list as batches, so the order of the two relative to each other
  // is visible.
  void answer(std::string text) override { wire.events.push_back("answer " + text); }
  Wire& wire;
};

struct Fixture {
  Wire wire;
  std::atomic<int> wakes{0};
  // wakes counts calls of wake; each test calls drain itself, so nothing is delivered until the
  // test asks.
  std::shared_ptr<Outbox> outbox = Outbox::create(wire, [this] { ++wakes; });

  Request request() { return outbox->request("cmd", "{}", std::make_unique<Answer>(wire)); }
};

// Two messages, an answer, then a third message. Only the first item wakes, the answer names batch
// 1, and the late message goes into batch 2.
TEST(Outbox, MessagesQueuedBeforeAnAnswerLeaveFirstAndTheAnswerNamesTheirBatch) {
  Fixture f;
  Request r = f.request();
  auto channel = r.page->channel(7).value();
  channel->send("1");
  channel->send("{\"a\":2}");
  r.reply->resolve("\"done\"");
  channel->send("3");  // after the answer: the next batch
  EXPECT_EQ(f.wakes, 1);
  f.outbox->drain();
  EXPECT_EQ(f.wire.events, (std::vector<std::string>{"batch 1 [7,1,7,{\"a\":2}]",
                                                     "answer [1,true,\"done\"]", "batch 2 [7,3]"}));
}

// reject wins over the later resolve, and the request left unanswered rejects from its Reply's
// destructor; neither follows any batch, so both carry 0.
TEST(Outbox, EveryRequestIsAnsweredExactlyOnce) {
  Fixture f;
  {
    Request twice = f.request();
    twice.reply->reject("\"no\"");
    twice.reply->resolve("1");
    Request dropped = f.request();  // destroyed unanswered
  }
  f.outbox->drain();
  EXPECT_EQ(f.wire.events,
            (std::vector<std::string>{"answer [0,false,\"no\"]",
                                      "answer [0,false,\"the command ended without an answer\"]"}));
}

// The old load's messages, queued before or after new_page, both vanish and its answer carries 0,
// while the fresh load's answer names batch 1, which holds its message.
TEST(Outbox, AnOldPageLoadsMessagesAreDroppedAndItsAnswerNamesNoBatch) {
  Fixture f;
  Request old = f.request();
  auto old_channel = old.page->channel(1).value();
  old_channel->send("\"queued before the reload\"");
  f.outbox->new_page();
  old_channel->send("\"sent after the reload\"");
  Request fresh = f.request();
  fresh.page->channel(1).value()->send("\"for the new page\"");
  old.reply->resolve("null");
  fresh.reply->resolve("2");
  f.outbox->drain();
  EXPECT_EQ(f.wire.events, (std::vector<std::string>{"batch 1 [1,\"for the new page\"]",
                                                     "answer [0,true,null]", "answer [1,true,2]"}));
}

// new_page resets the counter, so each load's first batch is numbered 1.
TEST(Outbox, BatchNumbersStartAgainForEachPageLoad) {
  Fixture f;
  Request first = f.request();
  first.page->channel(1).value()->send("1");
  f.outbox->drain();
  f.outbox->new_page();
  Request second = f.request();
  second.page->channel(1).value()->send("2");
  f.outbox->drain();
  EXPECT_EQ(f.wire.events, (std::vector<std::string>{"batch 1 [1,1]", "batch 1 [1,2]"}));
}

// Four threads each send 5000 numbers on their own channel while another thread drains. Batches
// must be numbered in turn, and each channel's values must arrive as 0, 1, 2 and so on, with none
// lost.
TEST(Outbox, ManySendersKeepTheOrderOfEachChannelAndLoseNothing) {
  Fixture f;
  constexpr int senders = 4, each = 5000;
  Request r = f.request();
  std::vector<std::thread> threads;
  for (int t = 0; t < senders; ++t) {
    threads.emplace_back([&, t] {
      auto channel = r.page->channel(t).value();
      for (int i = 0; i < each; ++i) channel->send(std::to_string(i));
    });
  }
  std::atomic<bool> done{false};
  std::thread drainer([&] {
    while (!done) f.outbox->drain();  // the test stands in for the main thread
  });
  for (auto& t : threads) t.join();
  done = true;
  drainer.join();
  f.outbox->drain();

  std::vector<int> next(senders, 0);
  std::uint64_t seq = 0;
  for (const auto& e : f.wire.events) {
    // Events read "batch <seq> <array>": offset 6 skips "batch ", and the array alternates channel
    // id and value.
    auto space = e.find(' ', 6);
    ASSERT_EQ(std::stoull(e.substr(6, space - 6)), ++seq);
    auto items = platform::json::from_text<std::vector<int>>(e.substr(space + 1)).value();
    for (std::size_t i = 0; i < items.size(); i += 2) {
      // next[c] holds the value channel c must show next.
      ASSERT_EQ(items[i + 1], next[items[i]]++) << "channel " << items[i];
    }
  }
  EXPECT_EQ(next, std::vector<int>(senders, each));
}

// After close, a message queued earlier and an answer queued later are both dropped, and drain
// sends nothing.
TEST(Outbox, NothingIsDeliveredOnceClosed) {
  Fixture f;
  Request r = f.request();
  r.page->channel(1).value()->send("1");
  f.outbox->close();
  r.reply->resolve("null");
  f.outbox->drain();
  EXPECT_TRUE(f.wire.events.empty());
}

}  // namespace
}  // namespace platform::ipc
