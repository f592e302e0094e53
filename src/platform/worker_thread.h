// A thread that runs one function and is joined when it goes, with a stack
// of the size asked for: a walk needs little, and a default stack reserves
// megabytes apiece. One implementation per platform, chosen by the build.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

class WorkerThread {
 public:
  // Starts `body`; started() is false when the system gave no thread.
  WorkerThread(std::function<void()> body, std::size_t stackBytes);
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  bool started() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
