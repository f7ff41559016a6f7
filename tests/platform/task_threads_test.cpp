/*
 * Checks how TaskThreads schedules work, through the futures that Run returns. One test records
 * the order of tasks on one thread, then lets three tasks wait for each other on three threads.
 * The other runs a task with no threads, then destroys a one-thread instance while one task runs
 * and a second is queued.
 */
#include "platform/task_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace clientdb {
namespace {

TEST(TaskThreadsTest, TasksRunInTheirOrderOnOneThreadAndAtOnceOnMany) {
  std::vector<int> order;
  {
    TaskThreads one(1);
    std::vector<std::future<void>> done;
    // The tasks append without a lock, so the result rests on one thread running them one after
    // another.
    for (int i = 0; i < 50; ++i) done.push_back(one.Run([&order, i] { order.push_back(i); }));
    for (std::future<void>& task : done) task.get();
  }
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);

  // Three tasks that each wait for all three to have begun finish only
  // when they run at the same time.
  TaskThreads three(3);
  std::atomic<int> begun = 0;
  std::vector<std::future<void>> done;
  for (int i = 0; i < 3; ++i) {
    done.push_back(three.Run([&begun] {
      ++begun;
      while (begun.load() < 3) std::this_thread::yield();
    }));
  }
  for (std::future<void>& task : done) task.get();
  EXPECT_EQ(three.size(), 3);
}

TEST(TaskThreadsTest, WithoutThreadsATaskRunsAtOnceAndQueuedTasksAreDroppedAtTheEnd) {
  TaskThreads none(0);
  bool ran = false;
  std::future<void> done = none.Run([&ran] { ran = true; });
  EXPECT_TRUE(ran);
  done.get();

  std::promise<void> started;
  std::future<void> has_started = started.get_future();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::future<void> waiting;
  std::future<void> dropped;
  std::atomic<bool> second_ran = false;
  std::thread releaser;
  {
    TaskThreads one(1);
    waiting = one.Run([&started, released] {
      started.set_value();
      released.wait();
    });
    dropped = one.Run([&second_ran] { second_ran = true; });
    has_started.wait();
    // Another thread has to release the task, because this one is about to block in the destructor
    // of one.
    releaser = std::thread([&release] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      release.set_value();
    });
  }  // waits for the running task; the queued one never runs
  releaser.join();
  waiting.get();
  // A promise destroyed without a value makes get() throw std::future_error.
  EXPECT_THROW(dropped.get(), std::future_error);
  EXPECT_FALSE(second_ran.load());
}

}  // namespace
}  // namespace clientdb
