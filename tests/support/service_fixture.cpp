/*
 * Gives each test a platform started headless on three folders made inside the fixture's own
 * temporary folder, and reads the platform's trace back as filtered events. The log check is a
 * search over those events, so it sees only what the trace holds at the moment of the call.
 */
#include "support/service_fixture.hpp"

#include <filesystem>

namespace test_support {

void ServiceTest::SetUp() {
    root_ = dir_.path().string();
    documents_ = root_ + "/documents";
    temporary_ = root_ + "/temporary";
    resources_ = root_ + "/resources";
    for (auto* dir : {&documents_, &temporary_, &resources_}) std::filesystem::create_directories(*dir);
    platform::Config config;
    config.headless = true;
    config.documents_dir = documents_;
    config.temporary_dir = temporary_;
    config.resources_dir = resources_;
    platform::runtime().start(config);
}

void ServiceTest::TearDown() {
    // Members are destroyed after TearDown, so the platform is reset while its folders still
    // exist.
    platform::runtime().reset();
}

std::vector<platform::Json> ServiceTest::events(const std::string& ev) const {
    std::vector<platform::Json> out;
    for (const auto& e : platform::trace().events())
        if (e["ev"] == ev) out.push_back(e);
    return out;
}

bool ServiceTest::logged(const std::string& text) const {
    for (const auto& e : events("log"))
        if (e["text"].get<std::string>().find(text) != std::string::npos) return true;
    return false;
}

}  // namespace test_support
