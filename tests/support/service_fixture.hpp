// A bare headless platform on fresh temporary documents and temporary directories, torn down after each
// test; with the trace as data to assert on.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core.hpp"
#include "support/temp_dir.hpp"

namespace test_support {

class ServiceTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The trace events of one kind, in order.
    std::vector<platform::Json> events(const std::string& ev) const;
    // Whether some log line contains `text`.
    bool logged(const std::string& text) const;

    std::string root_, documents_, temporary_, resources_;

  private:
    harness::TempDir dir_{"tavrello-services"};  // root_, removed after TearDown
};

}  // namespace test_support
