/*
 * Checks a pool of decode threads from outside, through atomics, promises and a mutex-guarded set
 * of thread ids. One test floods three workers with 200 short jobs; the other ends a pool of one
 * while its first job is still blocked. In both the pool lives in an inner scope, so its
 * destructor has run before the last checks, and the locals its jobs refer to outlive it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/backend/sdl/decode_workers.hpp"

namespace {

using platform::sdl::DecodeWorkers;
using namespace std::chrono_literals;

TEST(DecodeWorkers, EveryJobRunsOnceOnNoMoreThreadsThanAskedAndNeverOnTheCaller) {
    constexpr int kJobs = 200;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> running = 0, most_at_once = 0;
    std::vector<std::promise<void>> done(kJobs);
    std::vector<std::atomic<int>> runs(kJobs);
    {
        DecodeWorkers workers(3);
        for (int i = 0; i < kJobs; ++i) {
            ASSERT_TRUE(workers.post([&, i] {
                int now = ++running;
                // Raises the maximum without a lock: a failed exchange reloads seen, and the loop
                // ends once the stored value is at least now.
                for (int seen = most_at_once; now > seen && !most_at_once.compare_exchange_weak(seen, now);) {
                }
                {
                    std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                }
                std::this_thread::sleep_for(100us);
                runs[i]++;
                --running;
                // Set last, so a ready future means the job's counts are already written.
                done[i].set_value();
            }));
        }
        for (auto& d : done) ASSERT_EQ(d.get_future().wait_for(30s), std::future_status::ready);
    }
    for (int i = 0; i < kJobs; ++i) EXPECT_EQ(runs[i], 1) << "job " << i;
    EXPECT_LE(threads.size(), 3u);
    EXPECT_LE(most_at_once, 3);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(DecodeWorkers, EndingWaitsForTheJobsBegunAndDropsTheRest) {
    std::promise<void> begun, release;
    std::atomic<bool> first_finished = false;
    std::atomic<int> later_runs = 0;
    std::thread releaser;
    {
        DecodeWorkers workers(1);
        ASSERT_TRUE(workers.post([&] {
            begun.set_value();
            release.get_future().wait();
            first_finished = true;
        }));
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(workers.post([&] { later_runs++; }));
        // Makes sure the first job is running, not just queued, when the pool ends; the five
        // others wait behind it on the only worker.
        ASSERT_EQ(begun.get_future().wait_for(30s), std::future_status::ready);
        // Ending now: the job begun is let finish, after the end has begun.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(20ms);
            release.set_value();
        });
    }
    releaser.join();
    EXPECT_TRUE(first_finished);
    EXPECT_EQ(later_runs, 0);
}

}  // namespace
