/*
 * Worker threads take tasks from one queue under mutex_ and sleep on wake_ while it is empty. A
 * task's exception travels through the future Run returns. The destructor sets stopping_, wakes
 * all threads and joins them.
 */
#include "platform/task_threads.h"

#include <algorithm>

namespace clientdb {

int TaskThreads::Spare(int limit) {
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0; the -1 then clamps to 0. With 8 processors, limit 4 gives
  // 4.
  return std::clamp(processors - 1, 0, std::max(limit, 0));
}

TaskThreads::TaskThreads(int threads) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Serve(); });
}

TaskThreads::~TaskThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

std::future<void> TaskThreads::Run(std::function<void()> task) {
  std::packaged_task<void()> packaged(std::move(task));
  std::future<void> done = packaged.get_future();
  if (threads_.empty()) {
    packaged();
    return done;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(packaged));
  }
  wake_.notify_one();
  return done;
}

void TaskThreads::Serve() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs unlocked, so other threads can queue and take tasks meanwhile.
    task();
  }
}

}  // namespace clientdb
