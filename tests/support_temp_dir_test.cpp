// The tests' temporary folders: fresh, apart from each other, and gone with all they hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

TEST(TempDir, IsAFreshFolderOfItsOwnUnderTheTemporaryDirectory) {
    // Both folders are alive at once with the same prefix, so only the suffix can keep their paths
    // apart.
    harness::TempDir a("tavrello-check"), b("tavrello-check");
    for (const harness::TempDir* d : {&a, &b}) {
        EXPECT_TRUE(fs::is_directory(d->path()));
        EXPECT_TRUE(fs::is_empty(d->path()));
        EXPECT_EQ(d->path().parent_path(), fs::temp_directory_path());
        // Searching from position 0 matches at the beginning only, so 0 means the name starts with
        // the prefix.
        EXPECT_EQ(d->path().filename().string().rfind("tavrello-check-", 0), 0u) << d->path();
    }
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(a / "x.txt", a.path() / "x.txt");
}

TEST(TempDir, IsRemovedWithEverythingInIt) {
    fs::path kept;
    {
        harness::TempDir dir;
        kept = dir.path();
        fs::create_directories(dir / "a" / "b");
        // The unnamed stream closes at the end of the statement, before the folder is removed.
        std::ofstream(dir / "a" / "b" / "file.txt") << "data";
    }
    EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
