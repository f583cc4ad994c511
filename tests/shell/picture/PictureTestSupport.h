#pragma once

// A picture page on a folder of small pictures made for the test, laid out so that its picture
// area is 400 x 400 pixels on a panel of 400 x 400: a chip position, a mapped point and a pan of
// the panel are then the same number of pixels. The profile is one of the test's own.

#include "../ShellTestSupport.h"

#include "shell/picture/CDemoDlg.h"

#include <QPoint>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <vector>

namespace picturetest {

inline constexpr int kArea = 400;
// Every picture made by MakePictures is this size, each in a colour of its own.
inline constexpr int kPictureWidth = 100;
inline constexpr int kPictureHeight = 80;

class PicturePageTest : public shelltest::ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Pictures named as given in the test folder, in the format their ending names. A name ending
    // in "-bad" before its ending gets bytes no decoder reads; "-huge" a bitmap header announcing
    // 30000 x 30000 pixels.
    void MakePictures(const std::vector<QString>& names);
    QString PathOf(const QString& name) const { return dir_.filePath(name); }

    // Makes and shows the page on the folder; its profile section is what the test left there.
    void OpenPage();
    void ClosePage();

    // One touch report: these points in report order (count = their number), this gesture code,
    // and as raw bytes a length of 3 and {0xA0, count, gesture}.
    static TouchPacket Packet(const std::vector<QPoint>& points, std::uint8_t gesture = 0);
    void Send(const TouchPacket& packet, CommStatus status = 0);
    void SendPoints(const std::vector<QPoint>& points) { Send(Packet(points)); }
    void SendCode(std::uint8_t code) { Send(Packet({}, code)); }

    // The file name of the current picture.
    QString CurrentName() const;

    QTemporaryDir dir_;
    QWidget host_;
    std::unique_ptr<CDemoDlg> page_;
};

}  // namespace picturetest
