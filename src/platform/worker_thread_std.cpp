// Where threads have no stack size to ask for, a standard thread.
#include <system_error>
#include <thread>

#include "platform/worker_thread.h"

struct WorkerThread::State {
  std::thread thread;
};

WorkerThread::WorkerThread(std::function<void()> body, std::size_t)
    : state_(std::make_unique<State>()) {
  try {
    state_->thread = std::thread(std::move(body));
  } catch (const std::system_error&) {
  }
}

WorkerThread::~WorkerThread() {
  if (state_->thread.joinable()) state_->thread.join();
}

bool WorkerThread::started() const { return state_->thread.joinable(); }
