// The picture page's gestures: the points of each touch report, the recognition of pans, turns
// and pinches from them (source "PC") and the chip's gesture codes (source "TP Module").

#include "core/MapTouchPoint.h"
#include "core/ProtocolIndex.h"
#include "core/Records.h"
#include "shell/picture/CDemoDlg.h"
#include "shell/picture/CDemoSetPage.h"

#include <QString>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::uint32_t kEmpty = 0xFFFF;

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi / 2;
constexpr double kRotateThreshold = 3.1415926 / 60;  // 3 degrees
constexpr double kZoomThreshold = 0.05;
constexpr double kMinScale = 0.2;
constexpr double kMaxScale = 5.0;
constexpr int kMoveThreshold = 10;  // pixels

bool ScaleAllowed(float scale) {
    return kMinScale < scale && scale < kMaxScale;
}

// The slope angle of the line through a pair of points, in single precision. Two points above one
// another give a quarter turn and two on one spot no angle at all, as the quotient's infinity and
// not-a-number would.
float PairAngle(const QPoint& a, const QPoint& b) {
    const float dy = static_cast<float>(a.y() - b.y());
    const float dx = static_cast<float>(a.x() - b.x());
    if (dx == 0.0f) {
        if (dy == 0.0f) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        return dy > 0.0f ? kHalfPi : -kHalfPi;
    }
    return std::atan(dy / dx);
}

float PairLength(const QPoint& a, const QPoint& b) {
    const std::int64_t dx = a.x() - b.x();
    const std::int64_t dy = a.y() - b.y();
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}

// current / last - 1, with the infinity or not-a-number of a zero last length.
float LengthChange(float current, float last) {
    if (last == 0.0f) {
        return current > 0.0f ? std::numeric_limits<float>::infinity()
                              : std::numeric_limits<float>::quiet_NaN();
    }
    return current / last - 1.0f;
}

}  // namespace

void CDemoDlg::OnTouchPacket(const TouchPacket& packet, CommStatus status) {
    if (status == 0) {
        TakePoints(packet.frame);
    }

    if (m_settings.m_nGestureSource == 0) {
        TrackPcGesture();
    } else if (m_settings.m_nGestureSource == 1) {
        ApplyModuleGesture(packet.frame.gesture);
    }

    if (m_pSetPage) {
        const QString gesture = QStringLiteral("%1").arg(packet.frame.gesture, 2, 16, QLatin1Char('0'));
        QString frame;
        frame.reserve(packet.raw.length * 3);
        for (int i = 0; i < packet.raw.length; ++i) {
            frame += QStringLiteral("%1 ").arg(packet.raw.bytes[i], 2, 16, QLatin1Char('0'));
        }
        AddReportRow(gesture, frame);
    }

    SendPageMessage(this, WM_COMM_STATUS, status);
}

void CDemoDlg::TakePoints(const TouchFrame& frame) {
    const TouchArea area{0, 0, m_rcPicture.width(), m_rcPicture.height()};
    for (PointInfo& info : m_PointInfo) {
        info.nRawX = kEmpty;
        info.nRawY = kEmpty;
    }
    const auto take = [&](int slot) {
        const auto at = static_cast<std::size_t>(m_nPoints);
        const TouchPosition& pos = frame.position[slot];
        std::int32_t x = 0;
        std::int32_t y = 0;
        MapTouchPoint(g_PanelConf, pos.x, pos.y, area, x, y);
        m_ptCur[at] = QPoint(x, y);
        m_PointInfo[at].nTouchIndex = slot;
        m_PointInfo[at].nRawX = pos.x;
        m_PointInfo[at].nRawY = pos.y;
        ++m_nPoints;
    };

    const std::uint32_t count = std::min<std::uint32_t>(frame.count, kMaxPoints);
    m_nPoints = 0;
    if (g_PanelConf.bPointId == 0 && g_LinkConf.nProtocol != kWin7Protocol) {
        for (std::uint32_t i = 0; i < count; ++i) {
            take(static_cast<int>(i));
        }
        return;
    }
    // Points stored by touch identifier: only slots whose finger is down or in contact.
    const std::uint32_t slotCount = std::min<std::uint32_t>(g_PanelConf.nMaxPoints, kMaxPoints);
    for (std::uint32_t i = 0; i < slotCount; ++i) {
        if (frame.event[i] == kEventDown || frame.event[i] == kEventContact) {
            take(static_cast<int>(i));
        }
    }
    if (g_LinkConf.nProtocol == kWin7Protocol) {
        m_nPoints = count;
    }
}

void CDemoDlg::TrackPcGesture() {
    if (m_nPictures == 0) {
        return;
    }
    switch (m_nPoints) {
        case 0:
            m_nGestureState = 0;
            m_bRotating = false;
            break;
        case 1: {
            m_bRotating = false;
            if (m_nGestureState != 1) {
                m_nGestureState = 1;
                m_ptLast[0] = m_ptCur[0];
                break;
            }
            const int dx = m_ptCur[0].x() - m_ptLast[0].x();
            const int dy = m_ptCur[0].y() - m_ptLast[0].y();
            // Small moves are jitter; they are not taken and the reference stays where it was.
            if (std::abs(dx) > kMoveThreshold || std::abs(dy) > kMoveThreshold) {
                MovePicture(dx, dy);
                m_ptLast[0] = m_ptCur[0];
                InvalidatePicture();
            }
            break;
        }
        case 2:
            if (m_nGestureState != 2) {
                m_nGestureState = 2;
                m_ptLast[0] = m_ptCur[0];
                m_ptLast[1] = m_ptCur[1];
                break;
            }
            TrackTwoFingers();
            break;
        default:
            break;
    }
}

void CDemoDlg::TrackTwoFingers() {
    float turn = PairAngle(m_ptLast[0], m_ptLast[1]) - PairAngle(m_ptCur[0], m_ptCur[1]);
    // A line has no direction: a turn across the vertical comes back into a half turn.
    if (turn > kHalfPi) {
        turn -= kPi;
    } else if (turn < -kHalfPi) {
        turn += kPi;
    }
    const auto keepPair = [this] {
        m_ptLast[0] = m_ptCur[0];
        m_ptLast[1] = m_ptCur[1];
    };

    if (std::fabs(turn) > kRotateThreshold) {
        Rotate(m_fAngle + turn);
        m_bRotating = true;
        keepPair();
        InvalidatePicture();
        return;
    }

    const float change =
        LengthChange(PairLength(m_ptCur[0], m_ptCur[1]), PairLength(m_ptLast[0], m_ptLast[1]));
    if (std::fabs(change) <= kZoomThreshold) {
        return;
    }
    // With a self-capacitance chip a pair that has turned the picture does not zoom it as well,
    // until the fingers are lifted.
    if (m_bRotating && g_ChipClass == 1) {
        return;
    }
    const float scale = m_fScale + change;
    if (ScaleAllowed(scale) && RenderPicture(scale, m_fAngle)) {
        keepPair();
        InvalidatePicture();
    } else {
        keepPair();
    }
}

void CDemoDlg::ApplyModuleGesture(std::uint8_t code) {
    if (m_nPictures > 0) {
        const GestureSettings& s = m_settings;
        const std::int32_t width = m_rcPicture.width();
        const std::int32_t height = m_rcPicture.height();
        if (code == s.m_nPanelLeftCode) {
            MovePicture(-PanelScale(s.m_nPanelStep, width, g_PanelConf.nMaxX), 0);
        } else if (code == s.m_nPanelRightCode) {
            MovePicture(PanelScale(s.m_nPanelStep, width, g_PanelConf.nMaxX), 0);
        } else if (code == s.m_nPanelUpCode) {
            MovePicture(0, -PanelScale(s.m_nPanelStep, height, g_PanelConf.nMaxY));
        } else if (code == s.m_nPanelDownCode) {
            MovePicture(0, PanelScale(s.m_nPanelStep, height, g_PanelConf.nMaxY));
        } else if (code == s.m_nZoomInCode) {
            Zoom(m_fScale + s.m_fZoomStep);
        } else if (code == s.m_nZoomOutCode) {
            Zoom(m_fScale - s.m_fZoomStep);
        } else if (code == s.m_nRotationLeftCode) {
            Rotate(static_cast<float>(m_fAngle + s.m_nRotationStep * 3.1415926 / 180));
        } else if (code == s.m_nRotationRightCode) {
            Rotate(static_cast<float>(m_fAngle - s.m_nRotationStep * 3.1415926 / 180));
        }
    }
    InvalidatePicture();
}

void CDemoDlg::Zoom(float scale) {
    if (ScaleAllowed(scale)) {
        RenderPicture(scale, m_fAngle);
    }
}

void CDemoDlg::Rotate(float angle) {
    if (!m_shown) {
        m_fAngle = angle;
        return;
    }
    // A turn whose bitmap could not be made is not taken: the angle stays with the picture shown.
    if (auto turned = m_shown->Turned(angle)) {
        Show(std::move(turned));
        m_fAngle = angle;
    }
}
