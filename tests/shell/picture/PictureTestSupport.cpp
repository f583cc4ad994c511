/*
 * Implements the fixture behind the picture page tests. SetUp puts the shared panel globals into a
 * known state and sizes the host widget, MakePictures fills the temporary folder, and OpenPage
 * builds the page on that folder, so pictures have to exist before the page opens. Touch reports
 * are built by Packet and handed straight to the page's message handler by Send. TearDown closes
 * the page before the base class cleans up.
 */
#include "PictureTestSupport.h"

#include "shell/picture/CDemoSetPage.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

namespace picturetest {

void PicturePageTest::SetUp() {
    ShellTest::SetUp();
    g_ChipClass = 0;
    g_PanelConf.nScreenMode = 1;
    g_PanelConf.nOrigin = 0;
    g_PanelConf.bSwapXY = 0;
    g_PanelConf.bPointId = 0;
    g_PanelConf.nMaxX = kArea;
    g_PanelConf.nMaxY = kArea;
    // The extra 8 pixels and the control panel's width are what leave exactly kArea x kArea for
    // the picture; OpenPage checks the result.
    host_.resize(kArea + 8 + CDemoSetPage::kPanelWidth, kArea + 8);
}

void PicturePageTest::TearDown() {
    ClosePage();
    g_ChipClass = 0;
    ShellTest::TearDown();
}

void PicturePageTest::MakePictures(const std::vector<QString>& names) {
    int hue = 0;
    for (const QString& name : names) {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QString base = QFileInfo(name).completeBaseName();
        if (base.endsWith(QLatin1String("-bad"))) {
            file.write("not a picture");
        } else if (base.endsWith(QLatin1String("-huge"))) {
            QByteArray header(54, '\0');
            // BMP fields are little-endian: 30000 is 0x7530 and is stored as 30 75 00 00.
            const auto put32 = [&header](int offset, std::uint32_t value) {
                for (int i = 0; i < 4; ++i) {
                    header[offset + i] = static_cast<char>(value >> (8 * i));
                }
            };
            header[0] = 'B';
            header[1] = 'M';
            put32(10, 54);
            put32(14, 40);
            put32(18, 30000);
            put32(22, 30000);
            header[26] = 1;
            header[28] = 24;
            file.write(header);
        } else {
            QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(hue, 200, 200));
            // QImage::save opens the same path itself, so this handle is closed first.
            file.close();
            ASSERT_TRUE(image.save(PathOf(name), QFileInfo(name).suffix().toLatin1().constData()));
        }
        // The step of 40 degrees gives nine different hues; the tenth name starts again at 0.
        hue = (hue + 40) % 360;
    }
}

void PicturePageTest::OpenPage() {
    page_ = std::make_unique<CDemoDlg>(dir_.path());
    page_->Create(CDemoDlg::kTemplateId, &host_);
    page_->setGeometry(host_.rect());
    host_.show();
    page_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
    // A test that changed the panel maxima gets a differently shaped picture area, so the size is
    // checked for the default panel alone.
    if (g_PanelConf.nMaxX == kArea && g_PanelConf.nMaxY == kArea) {
        ASSERT_EQ(page_->PictureRect().size(), QSize(kArea, kArea));
    }
}

void PicturePageTest::ClosePage() {
    // Makes a second call harmless, as when a test closes the page itself and TearDown follows.
    if (page_) {
        page_->DestroyWindow();
        page_.reset();
    }
}

TouchPacket PicturePageTest::Packet(const std::vector<QPoint>& points, std::uint8_t gesture) {
    TouchPacket packet{};
    ResetTouchFrame(&packet.frame);
    packet.frame.count = static_cast<std::uint8_t>(points.size());
    packet.frame.gesture = gesture;
    // The points must fit the frame's fixed arrays, and negative coordinates would wrap in the
    // unsigned conversion.
    for (std::size_t i = 0; i < points.size(); ++i) {
        packet.frame.position[i] = {static_cast<std::uint32_t>(points[i].x()),
                                    static_cast<std::uint32_t>(points[i].y())};
        packet.frame.event[i] = kEventContact;
    }
    packet.raw.length = 3;
    packet.raw.bytes[0] = 0xA0;
    packet.raw.bytes[1] = packet.frame.count;
    packet.raw.bytes[2] = gesture;
    return packet;
}

void PicturePageTest::Send(const TouchPacket& packet, CommStatus status) {
    // The message carries the packet's address, so the packet has to live until this direct call
    // returns.
    page_->HandlePageMessage(WM_TOUCH_PACKET, reinterpret_cast<std::uintptr_t>(&packet), status);
}

QString PicturePageTest::CurrentName() const {
    // Covers an empty list as well, where index 0 is already out of range.
    if (page_->CurrentPicture() >= page_->Pictures().size()) {
        return {};
    }
    return QFileInfo(page_->Pictures()[page_->CurrentPicture()]).fileName();
}

}  // namespace picturetest
