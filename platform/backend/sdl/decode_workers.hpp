// A few threads, started with the first job and kept for the process, that decode files for the loop: a job
// only decodes, and the loop takes what it made. Starting a thread for every image cost the loop's thread
// tens of microseconds each, a millisecond or two for a scene's images.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::sdl {

class DecodeWorkers {
  public:
    explicit DecodeWorkers(int threads);
    // Waits for the jobs taken already; the jobs not begun are dropped.
    ~DecodeWorkers();
    DecodeWorkers(const DecodeWorkers&) = delete;
    DecodeWorkers& operator=(const DecodeWorkers&) = delete;

    // Queues the job; false when no worker thread could be started, so the caller does the work itself.
    bool post(std::function<void()> job);

  private:
    void run();

    const int wanted_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace platform::sdl
