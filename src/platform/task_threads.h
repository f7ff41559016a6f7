// Threads that run tasks beside the program's own thread: the print runs
// merge letters on them and the disk file of a job is written by one while
// the job goes on. Tasks run in the order given, as many at once as there
// are threads; the caller waits for each task through its future.
#ifndef CLIENTDB_PLATFORM_TASK_THREADS_H_
#define CLIENTDB_PLATFORM_TASK_THREADS_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace clientdb {

class TaskThreads {
 public:
  // How many threads beside the program's own are worth starting for work
  // that divides freely: one fewer than the processors, at most limit
  // (0 on a single processor).
  static int Spare(int limit);

  explicit TaskThreads(int threads);
  TaskThreads(const TaskThreads&) = delete;
  TaskThreads& operator=(const TaskThreads&) = delete;
  // Tasks not yet begun are dropped (their futures report a broken
  // promise); running ones are waited for.
  ~TaskThreads();

  int size() const { return static_cast<int>(threads_.size()); }
  // Queues task; its future is ready when it has run. Without threads the
  // task runs here, now.
  std::future<void> Run(std::function<void()> task);

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_TASK_THREADS_H_
