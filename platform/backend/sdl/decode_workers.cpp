#include "platform/backend/sdl/decode_workers.hpp"

#include <SDL.h>

#include <system_error>

namespace platform::sdl {

DecodeWorkers::DecodeWorkers(int threads) : wanted_(threads) {}

DecodeWorkers::~DecodeWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

bool DecodeWorkers::post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    while (static_cast<int>(threads_.size()) < wanted_) {
        try {
            threads_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    if (threads_.empty()) return false;
    jobs_.push_back(std::move(job));
    wake_.notify_one();
    return true;
}

void DecodeWorkers::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
    // SDL keeps an error text per thread and frees it only for its own threads: a worker that hit a broken
    // file would leak it.
    SDL_TLSCleanup();
}

}  // namespace platform::sdl
