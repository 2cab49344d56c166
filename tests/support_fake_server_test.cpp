// The loopback test server stops whenever it is dropped, even before its thread has begun to listen: a
// test that makes one it ends up not needing must not hang the run.
#include <gtest/gtest.h>

#include "support/fake_server.hpp"

namespace {

TEST(FakeServer, ADroppedServerStopsAlsoBeforeItListens) {
    // Made and dropped at once, the stop races the thread's start; each round must return.
    for (int round = 0; round < 200; ++round) {
        fake::FakeServer server;
        EXPECT_GT(server.port(), 0);
    }
}

}  // namespace
