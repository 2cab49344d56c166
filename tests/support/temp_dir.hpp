// A fresh folder of a test's (or a benchmark's) own under the system's temporary directory, removed
// with everything in it when the TempDir goes.
#pragma once

#include <filesystem>
#include <string>

namespace harness {

class TempDir {
  public:
    // The folder's name starts with `prefix` and ends in a unique suffix; throws when it cannot be made.
    explicit TempDir(const std::string& prefix = "tavrello-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace harness
