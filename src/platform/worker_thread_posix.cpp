/*
 * Keeps the function in heap state that the new thread reads through a bare pointer, so the
 * destructor joins before that state is freed.
 */
#include <limits.h>
#include <pthread.h>

#include <algorithm>

#include "platform/worker_thread.h"

struct WorkerThread::State {
  std::function<void()> body;
  pthread_t thread{};
  bool started = false;
};

namespace {

void* runBody(void* state) {
  static_cast<std::function<void()>*>(state)->operator()();
  return nullptr;
}

}  // namespace

WorkerThread::WorkerThread(std::function<void()> body, std::size_t stackBytes)
    : state_(std::make_unique<State>()) {
  state_->body = std::move(body);
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return;
  // pthread_attr_setstacksize refuses a size below PTHREAD_STACK_MIN, which would leave the
  // default stack in force.
  pthread_attr_setstacksize(&attr, std::max<std::size_t>(stackBytes, PTHREAD_STACK_MIN));
  state_->started = pthread_create(&state_->thread, &attr, runBody, &state_->body) == 0;
  pthread_attr_destroy(&attr);
}

WorkerThread::~WorkerThread() {
  if (state_->started) pthread_join(state_->thread, nullptr);
}

bool WorkerThread::started() const { return state_->started; }
