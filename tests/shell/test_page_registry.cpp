/*
 * Registers pairs of a factory and a deleter under a page's name, then makes and ends pages
 * through that name alone. The recording pages write their construction and deletion into the
 * fixture's log, which shows which factory ran and which page went. The steps build on one
 * another, from lookups before any registration to the freeing of the global registry.
 */
#include "MainWindowTestSupport.h"

#include "shell/PageRegistry.h"

#include <gtest/gtest.h>

namespace shelltest {
namespace {

class PageRegistryTest : public ::testing::Test {
protected:
    // The registered callables hold this and a local counter by reference, so the global registry
    // must not outlive the test.
    void TearDown() override { FreePageRegistry(); }
    EventLog log_;
};

TEST_F(PageRegistryTest, PagesAreMadeAndEndedByTheirRegisteredName) {
    EXPECT_EQ(CreatePageByName(QStringLiteral("CPointsDlg")), nullptr) << "no registry yet";

    int deleted = 0;
    RegisterPageClass(
        QStringLiteral("CPointsDlg"), [this] { return std::make_unique<RecordingPage>("first", log_); },
        [&](std::unique_ptr<CPageDlg> page) {
            // Adding 1 here and 10 in the replacement tells the deleters apart: a final 10 means
            // the second ran once and this one did not.
            ++deleted;
            page.reset();
        });
    // A second registration of a name replaces the pair.
    RegisterPageClass(
        QStringLiteral("CPointsDlg"), [this] { return std::make_unique<RecordingPage>("second", log_); },
        [&](std::unique_ptr<CPageDlg> page) {
            deleted += 10;
            page.reset();
        });
    ASSERT_NE(g_pPageRegistry, nullptr);

    auto page = CreatePageByName(QStringLiteral("CPointsDlg"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(log_, EventLog{"construct second"});
    EXPECT_EQ(CreatePageByName(QStringLiteral("cpointsdlg")), nullptr) << "names compare exactly";
    EXPECT_EQ(CreatePageByName(QStringLiteral("CGraphDlg")), nullptr);

    DestroyPageByName(QStringLiteral("CPointsDlg"), std::move(page));
    EXPECT_EQ(deleted, 10);
    EXPECT_EQ(log_.back(), "delete second");

    // A page whose name has no deleter is still deleted, never leaked.
    DestroyPageByName(QStringLiteral("CGraphDlg"), std::make_unique<RecordingPage>("stray", log_));
    EXPECT_EQ(log_.back(), "delete stray");

    // TearDown frees again after this, so a second call has to do no harm.
    FreePageRegistry();
    EXPECT_EQ(g_pPageRegistry, nullptr);
    EXPECT_EQ(CreatePageByName(QStringLiteral("CPointsDlg")), nullptr);
}

}  // namespace
}  // namespace shelltest
