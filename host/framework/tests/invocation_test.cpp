#include "host/framework/invocation.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velmora {
namespace {

class ResponderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(g_main_context_acquire(g_main_context_default())); }
  void TearDown() override { g_main_context_release(g_main_context_default()); }

  Responder::Sink collect() {
    return [this](Reply reply) {
      replies.push_back(std::move(reply));
      threads.push_back(std::this_thread::get_id());
    };
  }
  void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  std::vector<Reply> replies;
  std::vector<std::thread::id> threads;
};

TEST_F(ResponderTest, AnswersOnlyOnce) {
  Responder responder(collect());
  responder.resolve(42);
  responder.reject("late");
  Responder copy = responder;
  copy.resolve(7);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(replies[0].ok);
  EXPECT_EQ(replies[0].value, 42);
}

TEST_F(ResponderTest, AnswersFromAWorkerArriveOnTheMainThread) {
  Responder responder(collect());
  std::thread worker([responder] { responder.reject("disk full"); });
  worker.join();
  EXPECT_TRUE(replies.empty());
  drain();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].ok);
  EXPECT_EQ(replies[0].value, "disk full");
  EXPECT_EQ(threads[0], std::this_thread::get_id());
}

TEST_F(ResponderTest, ARequestDroppedWithoutAnAnswerIsRejected) {
  { Responder forgotten(collect()); }
  {
    Responder dropped_by_worker(collect());
    std::thread worker([moved = std::move(dropped_by_worker)] {});
    worker.join();
  }
  drain();
  ASSERT_EQ(replies.size(), 2u);
  for (const Reply& reply : replies) {
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, "the command ended without an answer");
  }
}

}  // namespace
}  // namespace velmora
