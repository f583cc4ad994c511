/*
 * Drives the picture page's settings panel through its controls and checks what reaches the page,
 * the report list, the log file and the stored profile. The panel tests share one fixture, which
 * opens a page on a single picture and records warnings instead of showing them. Values are put
 * into the controls, OnSet or OnSaveLog is called directly, and the outcome is read from the
 * page's settings, the recorded warnings or the written file. The profile tests use the plain page
 * fixture, because stored values have to be in place before anything reads them. The parser for
 * code texts is tested alone, with no page.
 */
#include "CaseName.h"
#include "CommaLocale.h"
#include "PictureTestSupport.h"

#include "shell/picture/CDemoSetPage.h"
#include "shell/picture/GestureReportList.h"
#include "shell/picture/GestureSettings.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSettings>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace picturetest {
namespace {

// Table rows print as their names.
using testsupport::PrintTo;

// ---------------------------------------------------------------------------------------------
// "Set": codes and steps are read in order, the first refused entry is reported and nothing is
// handed over.

class SettingsPanelTest : public PicturePageTest {
protected:
    // The order matters: the base fixture is set up first, the picture exists before the page
    // opens, and the panel can be asked for only once there is a page. The recorder goes in before
    // any handler runs, so a warning raised by OnGestureSource would be counted too.
    void SetUp() override {
        PicturePageTest::SetUp();
        MakePictures({"a.png"});
        OpenPage();
        panel_ = page_->SetPage();
        ASSERT_NE(panel_, nullptr);
        panel_->showWarning = [this](const QString& title, const QString& text) {
            warnings_.push_back({title, text});
        };
        // Module source, so every control is enabled as for an operator.
        panel_->Control(CDemoSetPage::IDC_SOURCE_MODULE)->setProperty("checked", true);
        // Called by hand, so the tests do not depend on the property change above setting off the
        // handler.
        panel_->OnGestureSource();
    }

    // The cast is unchecked, so the id has to belong to a combo box; Edit below asks the same of
    // line edits.
    QComboBox* Combo(int id) const { return static_cast<QComboBox*>(panel_->Control(id)); }
    QLineEdit* Edit(int id) const { return static_cast<QLineEdit*>(panel_->Control(id)); }

    CDemoSetPage* panel_ = nullptr;
    // Title and text of each warning, in the order they were raised.
    std::vector<std::pair<QString, QString>> warnings_;
};

// One row names the lists to leave without a choice, the edits to clear, and the single warning
// expected.
struct SetCase {
    std::string name;
    std::vector<int> emptyLists;
    std::vector<int> emptyEdits;
    QString message;
};

class SetValidationTable : public SettingsPanelTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetValidationTable, ReportsTheFirstMissingEntryAndChangesNothing) {
    const SetCase& c = GetParam();
    // These two valid entries are bait. If OnSet stored values as it went along, the right code
    // 0x33 or the step 7 would already be in the page's settings when the missing entry was found,
    // and the comparison at the end would fail.
    Combo(CDemoSetPage::IDC_MOVE_RIGHT)->setCurrentIndex(0x33);
    Edit(CDemoSetPage::IDC_MOVE_STEP)->setText(QStringLiteral("7"));
    for (int id : c.emptyLists) {
        // Index -1 leaves a combo box with no current item, which is how a list counts as empty
        // here.
        Combo(id)->setCurrentIndex(-1);
    }
    for (int id : c.emptyEdits) {
        Edit(id)->clear();
    }
    // A copy, so that a change made by OnSet cannot alter the value it is compared with.
    const GestureSettings before = page_->Settings();
    panel_->OnSet();
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0].first, "Gesture Setting");
    EXPECT_EQ(warnings_[0].second, c.message);
    EXPECT_EQ(page_->Settings(), before);
}

// Rows that empty different lists share this text, so the message does not tell which list was
// missing.
const QString kCodeMissing = QStringLiteral("Please input text in gesture code window!");

// Where several entries are missing, the steps are emptied in an order unlike the one they are
// read in. In "move_step_before_the_others" the rotation step is cleared first and the move step
// last, yet the move step must be reported, so the panel's own order decides and not the order of
// clearing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetValidationTable,
    ::testing::Values(
        SetCase{"first_code_list_empty", {CDemoSetPage::IDC_MOVE_LEFT}, {}, kCodeMissing},
        SetCase{"last_code_list_empty", {CDemoSetPage::IDC_ROTATION_RIGHT}, {}, kCodeMissing},
        SetCase{"codes_before_steps",
                {CDemoSetPage::IDC_ZOOM_OUT},
                {CDemoSetPage::IDC_MOVE_STEP, CDemoSetPage::IDC_ZOOM_STEP, CDemoSetPage::IDC_ROTATION_STEP},
                kCodeMissing},
        SetCase{
            "move_step_empty", {}, {CDemoSetPage::IDC_MOVE_STEP}, "Please input text in move step window!"},
        SetCase{"move_step_before_the_others",
                {},
                {CDemoSetPage::IDC_ROTATION_STEP, CDemoSetPage::IDC_ZOOM_STEP, CDemoSetPage::IDC_MOVE_STEP},
                "Please input text in move step window!"},
        SetCase{
            "zoom_step_empty", {}, {CDemoSetPage::IDC_ZOOM_STEP}, "Please input text in zoom step window!"},
        SetCase{"zoom_step_before_rotation_step",
                {},
                {CDemoSetPage::IDC_ROTATION_STEP, CDemoSetPage::IDC_ZOOM_STEP},
                "Please input text in zoom step window!"},
        SetCase{"rotation_step_empty",
                {},
                {CDemoSetPage::IDC_ROTATION_STEP},
                "Please input text in rotation step window!"}),
    [](const auto& p) { return p.param.name; });

TEST_F(SettingsPanelTest, SetHandsOverEveryValueAsReadWithoutRangeTests) {
    const int lists[] = {CDemoSetPage::IDC_MOVE_LEFT,     CDemoSetPage::IDC_MOVE_RIGHT,
                         CDemoSetPage::IDC_MOVE_UP,       CDemoSetPage::IDC_MOVE_DOWN,
                         CDemoSetPage::IDC_ZOOM_IN,       CDemoSetPage::IDC_ZOOM_OUT,
                         CDemoSetPage::IDC_ROTATION_LEFT, CDemoSetPage::IDC_ROTATION_RIGHT};
    for (int i = 0; i < 8; ++i) {
        // An item's index equals its code: the fourth list gets index 0xA0 + 3 = 0xA3, and the
        // down code must come back as 0xA3. With a different value in each list, two swapped codes
        // would show.
        Combo(lists[i])->setCurrentIndex(0xA0 + i);
    }
    // Negative steps pass unchanged, and a number followed by other text counts up to where the
    // number ends, so "15 degrees" gives 15.
    Edit(CDemoSetPage::IDC_MOVE_STEP)->setText(QStringLiteral("-35"));
    Edit(CDemoSetPage::IDC_ZOOM_STEP)->setText(QStringLiteral("fast"));  // not a number: 0
    Edit(CDemoSetPage::IDC_ROTATION_STEP)->setText(QStringLiteral("15 degrees"));
    panel_->Control(CDemoSetPage::IDC_SWITCH_PIC)->setProperty("checked", false);
    panel_->OnSet();
    EXPECT_TRUE(warnings_.empty());
    const GestureSettings& s = page_->Settings();
    EXPECT_EQ(
        std::vector<int>({s.m_nPanelLeftCode, s.m_nPanelRightCode, s.m_nPanelUpCode, s.m_nPanelDownCode,
                          s.m_nZoomInCode, s.m_nZoomOutCode, s.m_nRotationLeftCode, s.m_nRotationRightCode}),
        std::vector<int>({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}));
    EXPECT_EQ(s.m_nPanelStep, -35);
    EXPECT_EQ(s.m_fZoomStep, 0.0f);
    EXPECT_EQ(s.m_nRotationStep, 15);
    EXPECT_FALSE(s.m_bSwitchPic);
}

// The zoom step is read with a point whatever the locale: under a decimal comma the C library's
// strtof would read "0.25" as 0.
TEST_F(SettingsPanelTest, TheZoomStepIsReadWithAPointUnderADecimalCommaLocale) {
    const rawtest::ScopedCommaLocale comma;
    // Without such a locale the test could not tell a right reading from a wrong one, so it is
    // skipped rather than passed.
    if (!comma.Active()) {
        GTEST_SKIP() << "no locale with a decimal comma could be had for the C library";
    }
    for (int list : {CDemoSetPage::IDC_MOVE_LEFT, CDemoSetPage::IDC_MOVE_RIGHT, CDemoSetPage::IDC_MOVE_UP,
                     CDemoSetPage::IDC_MOVE_DOWN, CDemoSetPage::IDC_ZOOM_IN, CDemoSetPage::IDC_ZOOM_OUT,
                     CDemoSetPage::IDC_ROTATION_LEFT, CDemoSetPage::IDC_ROTATION_RIGHT}) {
        // Every list gets a choice, because an empty one would stop OnSet before it reads the
        // steps.
        Combo(list)->setCurrentIndex(1);
    }
    Edit(CDemoSetPage::IDC_MOVE_STEP)->setText(QStringLiteral("10"));
    Edit(CDemoSetPage::IDC_ZOOM_STEP)->setText(QStringLiteral("0.25"));
    Edit(CDemoSetPage::IDC_ROTATION_STEP)->setText(QStringLiteral("15"));
    panel_->OnSet();
    EXPECT_TRUE(warnings_.empty());
    // 0.25 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(page_->Settings().m_fZoomStep, 0.25f);
}

TEST(ReadGestureCodeTest, TakesTheLowByteOfTheHexAfter0x) {
    struct Case {
        const char* text;
        int code;  // -1: refused
        // Empty when the text is accepted.
        const char* message;
    };
    // The prefix must be exactly "0x" at the start: a capital X or a leading blank is refused.
    // After it nothing is refused: missing or bad digits count as 0, and larger numbers are cut to
    // their low byte, so 0x1FF gives 0xFF.
    const Case cases[] = {
        {"0x1C", 0x1C, ""},
        {"0x1c", 0x1C, ""},
        {"0x1FF", 0xFF, ""},
        {"0x", 0, ""},
        {"0xZZ", 0, ""},
        {"", -1, "Please input text in gesture code window!"},
        {"1C", -1, "The text in gesture code window is invalid!"},
        {"0X1C", -1, "The text in gesture code window is invalid!"},
        {" 0x1C", -1, "The text in gesture code window is invalid!"},
    };
    for (const auto& c : cases) {
        // No row expects 0x77, so an accepted text that left the code unwritten would be caught.
        // "0x", for one, has to store 0. For refused texts the code is not compared.
        std::uint8_t code = 0x77;
        const QString message = ReadGestureCode(QString::fromLatin1(c.text), code);
        EXPECT_EQ(message, QString::fromLatin1(c.message)) << c.text;
        if (c.code >= 0) {
            EXPECT_EQ(code, c.code) << c.text;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The report list and its log.

TEST_F(SettingsPanelTest, TheReportLogMatchesItsGoldenText) {
    TouchPacket first = Packet({{10, 20}}, 0x00);
    TouchPacket second = Packet({}, 0x1C);
    TouchPacket third = Packet({{1, 2}, {3, 4}}, 0x48);
    // With a length of 6, bytes 3 to 5 set below are the last ones that count.
    third.raw.length = 6;
    third.raw.bytes[3] = 0xFF;
    third.raw.bytes[4] = 0x0A;
    third.raw.bytes[5] = 0xB0;
    for (const TouchPacket* p : {&first, &second, &third}) {
        Send(*p);
    }
    const QString log = PathOf("report.log");
    int asked = 0;
    // The hook captures asked and log by reference, so it may run only while this test body is
    // active.
    panel_->askSaveLogName = [&] {
        ++asked;
        return log;
    };
    panel_->OnSaveLog();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(warnings_.empty());
    // Both files are opened without the text flag, so line endings are compared byte for byte as
    // well.
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QFile golden(QStringLiteral(PICTURE_FIXTURES "/report.log"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), golden.readAll());
}

TEST_F(SettingsPanelTest, ALogThatCannotBeWrittenIsReportedAndACancelWritesNothing) {
    panel_->AddGestureRow(QStringLiteral("00"), QStringLiteral("a0 00 00 "));
    // An empty name stands for a cancelled dialog, which must not raise a warning.
    panel_->askSaveLogName = [] { return QString(); };
    panel_->OnSaveLog();
    EXPECT_TRUE(warnings_.empty());

    // Opening a file for writing does not create its folder, so this path fails, and the warning
    // has to name it.
    panel_->askSaveLogName = [this] { return PathOf("no such folder/report.log"); };
    panel_->OnSaveLog();
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_TRUE(warnings_[0].second.contains(QStringLiteral("no such folder/report.log")));
}

TEST_F(SettingsPanelTest, TheReportListStartsAfreshAfter2048Rows) {
    for (int i = 0; i < GestureReportList::kMaxRows; ++i) {
        panel_->AddGestureRow(QStringLiteral("%1").arg(i), QString());
    }
    // A reference, so the same variable shows the list after the next row is added below.
    const GestureReportList& list = panel_->ReportList();
    ASSERT_EQ(list.rowCount(), 2048);
    EXPECT_EQ(list.Rows().front().gesture, "2047");  // newest first
    EXPECT_EQ(list.Rows().back().gesture, "0");

    // Row 2049 finds the list full: all 2048 rows go and the new one stands alone, instead of just
    // the oldest dropping out.
    panel_->AddGestureRow(QStringLiteral("next"), QString());
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.Rows().front().gesture, "next");
}

TEST_F(SettingsPanelTest, ReportRowsTakenTogetherEndAsRowsTakenOneByOne) {
    // Across the limit where the list starts afresh.
    GestureReportList oneByOne;
    std::vector<GestureReportRow> rows;
    // This makes 2051 rows. The first 2048 fill the list, the next one empties it, and rows "2048"
    // to "2050" remain, with "2050" at the front.
    for (int i = 0; i < GestureReportList::kMaxRows + 3; ++i) {
        rows.push_back({QStringLiteral("%1").arg(i), QStringLiteral("a0 %1 ").arg(i)});
        oneByOne.AddRow(rows.back().gesture, rows.back().frame);
    }
    panel_->AddGestureRows(rows);
    const GestureReportList& together = panel_->ReportList();
    // The loop below uses one index for both lists, so it needs equal lengths.
    ASSERT_EQ(together.rowCount(), oneByOne.rowCount());
    EXPECT_EQ(together.Rows().front().gesture, QString::number(GestureReportList::kMaxRows + 2));
    for (std::size_t row = 0; row < together.Rows().size(); ++row) {
        EXPECT_EQ(together.Rows()[row].gesture, oneByOne.Rows()[row].gesture) << row;
        EXPECT_EQ(together.Rows()[row].frame, oneByOne.Rows()[row].frame) << row;
    }
}

// ---------------------------------------------------------------------------------------------
// The profile: "ZoomStep" is a 4-byte binary value; anything else leaves the default.

TEST_F(PicturePageTest, ZoomStepIsTakenOnlyFromAFourByteBinaryValue) {
    // Copies the float's memory as it stands, in the byte order of the machine.
    const auto bytesOf = [](float f) {
        QByteArray bytes(4, '\0');
        std::memcpy(bytes.data(), &f, 4);
        return bytes;
    };
    struct Case {
        const char* name;
        QVariant stored;  // invalid: no value
        float expected;
    };
    // Type and length must both fit: the text "0.50" has four characters but is not binary, so the
    // default 0.1 stays. Four bytes of zero are a valid value and must not be taken for a missing
    // one.
    const Case cases[] = {
        {"four_bytes", bytesOf(0.25f), 0.25f},
        {"four_bytes_of_zero", bytesOf(0.0f), 0.0f},
        {"three_bytes", QByteArray("\x00\x00\x80", 3), 0.1f},
        {"eight_bytes_of_a_double", QByteArray::fromRawData("\x00\x00\x00\x00\x00\x00\xd0\x3f", 8), 0.1f},
        {"an_integer", 5, 0.1f},
        {"a_four_character_text", QStringLiteral("0.50"), 0.1f},
        {"missing", QVariant(), 0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The writer is closed before the reader opens, since QSettings writes out its pending
            // changes when destroyed. Removing the whole group first keeps one row's value from
            // leaking into the next, which the "missing" row depends on.
            QSettings profile;
            profile.remove(QStringLiteral("GestureCode"));
            if (c.stored.isValid()) {
                profile.setValue(QStringLiteral("GestureCode/ZoomStep"), c.stored);
            }
        }
        QSettings profile;
        EXPECT_EQ(ReadGestureSettings(profile).m_fZoomStep, c.expected);
    }
}

TEST_F(PicturePageTest, ThePageKeepsItsSettingsInTheProfileWithZoomStepAsFourBytes) {
    {
        QSettings profile;
        profile.setValue(QStringLiteral("GestureCode/ZoomStep"), QByteArray("\x00\x00\x80\x3e", 4));  // 0.25
        // 0x1AB is cut to 0xAB, which both the settings and the panel's list must show.
        profile.setValue(QStringLiteral("GestureCode/PanelLeftCode"), 0x1AB);  // low byte
        profile.setValue(QStringLiteral("GestureCode/GestureSource"), 1);
    }
    MakePictures({"a.png"});
    OpenPage();
    EXPECT_EQ(page_->Settings().m_fZoomStep, 0.25f);
    EXPECT_EQ(page_->Settings().m_nPanelLeftCode, 0xAB);
    CDemoSetPage* panel = page_->SetPage();
    EXPECT_EQ(static_cast<QLineEdit*>(panel->Control(CDemoSetPage::IDC_ZOOM_STEP))->text(), "0.25");
    EXPECT_EQ(static_cast<QComboBox*>(panel->Control(CDemoSetPage::IDC_MOVE_LEFT))->currentText(), "0xAB");

    // The gesture source is not among these values, so the stored 1 must outlast the save; this is
    // checked below.
    page_->SetGestureSettings({1, 2, 3, 4, 5, 6, 7, 8}, 30, false, 0.5f, 45);
    ClosePage();

    QSettings profile;
    const QVariant zoom = profile.value(QStringLiteral("GestureCode/ZoomStep"));
    // The type is checked separately, because toByteArray would also convert a text.
    EXPECT_EQ(zoom.typeId(), QMetaType::QByteArray);
    EXPECT_EQ(zoom.toByteArray(), QByteArray("\x00\x00\x00\x3f", 4));  // 0.5
    EXPECT_EQ(profile.value(QStringLiteral("GestureCode/RotationRightCode")).toInt(), 8);
    EXPECT_EQ(profile.value(QStringLiteral("GestureCode/PanelStep")).toInt(), 30);
    EXPECT_EQ(profile.value(QStringLiteral("GestureCode/SwitchPic")).toInt(), 0);
    EXPECT_EQ(profile.value(QStringLiteral("GestureCode/GestureSource")).toInt(), 1);

    // A second page reads back what the first one left, which closes the round trip.
    OpenPage();
    EXPECT_EQ(page_->Settings().m_fZoomStep, 0.5f);
    EXPECT_EQ(page_->Settings().m_nRotationStep, 45);
}

}  // namespace
}  // namespace picturetest
