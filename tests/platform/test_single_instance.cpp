/*
 * Takes named locks in a scratch folder and checks the state each constructor reports: Acquired
 * for the first holder of a name, HeldElsewhere for a second one alive beside it, Unavailable when
 * the folder is missing. A fixture gives both tests an empty folder and removes it afterwards. The
 * lock lasts as long as its object, so the first test frees it by resetting an optional.
 */
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("single-instance-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(SingleInstanceTest, OnlyOneHolderAtATimeAndTheLockIsFreedWithIt) {
    std::optional<platform::SingleInstance> first(std::in_place, folder_.string(), "tactilab");
    ASSERT_EQ(first->state(), platform::SingleInstance::State::Acquired);
    EXPECT_EQ(first->path(), (folder_ / "tactilab.lock").string());

    platform::SingleInstance second(folder_.string(), "tactilab");
    EXPECT_EQ(second.state(), platform::SingleInstance::State::HeldElsewhere);

    platform::SingleInstance otherProgram(folder_.string(), "romflat");
    EXPECT_EQ(otherProgram.state(), platform::SingleInstance::State::Acquired) << "the lock is per name";

    // The second object is still alive here but holds nothing, so destroying the first is enough
    // for the third to acquire.
    first.reset();
    platform::SingleInstance third(folder_.string(), "tactilab");
    EXPECT_EQ(third.state(), platform::SingleInstance::State::Acquired);
}

TEST_F(SingleInstanceTest, AMissingFolderIsReportedNotTakenForAnotherInstance) {
    platform::SingleInstance lock((folder_ / "missing").string(), "tactilab");
    EXPECT_EQ(lock.state(), platform::SingleInstance::State::Unavailable);
    EXPECT_EQ(lock.errorCode(), ENOENT);
}

}  // namespace
