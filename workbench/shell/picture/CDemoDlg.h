#pragma once

#include "shell/CPageDlg.h"
#include "shell/picture/GestureReportList.h"
#include "shell/picture/GestureSettings.h"
#include "shell/picture/PackedDib.h"
#include "shell/picture/PictureReadAhead.h"
#include "shell/picture/ShownPicture.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>

class LiveArea;
class QPainter;
class QTimer;

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CDemoSetPage;

// The "Picture" page: one picture at a time from the folder "pic" beside the program, moved,
// zoomed, rotated and leafed through with gestures on the panel. Gestures are recognised from the
// touch points of each report (source "PC") or taken from the chip's gesture code (source "TP
// Module"). The settings panel at the right edge (CDemoSetPage) chooses the source, sets the codes
// and steps and lists every report.
//
// The current picture is kept as loaded; what is drawn is that picture scaled and turned
// (ShownPicture), worked out afresh from it at every zoom and turn, so nothing degrades however long
// the operator plays. Only the pixels the picture area shows are made, when it is drawn.
class CDemoDlg : public CPageDlg {
    Q_OBJECT
public:
    static constexpr unsigned kTemplateId = 135;
    static constexpr int kMaxPoints = 11;

    // Per current point: its slot or position in the frame, its marker colour, its chip
    // coordinates (0xFFFF when empty).
    struct PointInfo {
        std::int32_t nTouchIndex = 0;
        QColor colour;
        std::uint32_t nRawX = 0xFFFF;
        std::uint32_t nRawY = 0xFFFF;
    };

    // pictureFolder: where the pictures are listed from; the folder "pic" beside the program when
    // empty.
    explicit CDemoDlg(QString pictureFolder = {});
    ~CDemoDlg() override;

    // For the settings panel: the eight codes (left, right, up, down, zoom in, zoom out, rotation
    // left, rotation right), the steps and switching, stored as they come.
    void SetGestureSettings(const std::array<std::uint8_t, 8>& codes, std::int32_t nPanelStep,
                            bool bSwitchPic, float fZoomStep, std::int32_t nRotationStep);
    void SetGestureSource(std::uint8_t source) { m_settings.m_nGestureSource = source; }
    void SetShowPointText(bool on) { m_settings.m_bShowPointText = on; }
    const GestureSettings& Settings() const { return m_settings; }
    // Repaints the picture area without erasing the background.
    void InvalidatePicture();

    // Moves the picture by a pan of the panel (dx, dy), bringing in the neighbour picture and
    // switching to it when the picture has been dragged far enough aside (see the .cpp).
    void MovePicture(std::int32_t dx, std::int32_t dy);

    // State, for the settings panel and for tests.
    CDemoSetPage* SetPage() const { return m_pSetPage; }
    QRect PictureRect() const { return m_rcPicture; }
    const QStringList& Pictures() const { return m_strPictures; }
    int PictureCount() const { return m_nPictures; }
    int CurrentPicture() const { return m_nCurPicture; }
    float Scale() const { return m_fScale; }
    float Angle() const { return m_fAngle; }
    QPoint Offset() const { return {m_nOffsetX, m_nOffsetY}; }
    std::int32_t SlideX() const { return m_nSlideX; }
    bool HasNeighbour() const { return !m_NextImage.isNull(); }
    int NeighbourPicture() const { return m_nNextPicture; }
    // The whole bitmap that is drawn, made when asked for and kept until the picture changes.
    const PackedDib* ShowDib() const;
    std::uint32_t PointCount() const { return m_nPoints; }
    const PointInfo& Point(int i) const { return m_PointInfo[static_cast<std::size_t>(i)]; }

protected:
    void OnInitDialog() override;
    void OnDestroy() override;
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    void OnPageRefresh() override;
    void OnTouchPacket(const TouchPacket& packet, CommStatus status) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Gestures (DemoGestures.cpp).
    void TakePoints(const TouchFrame& frame);
    void TrackPcGesture();
    void ApplyModuleGesture(std::uint8_t code);
    void TrackTwoFingers();
    void Zoom(float scale);
    void Rotate(float angle);

    // Pictures (DemoPictures.cpp).
    void LoadFirstPicture();
    bool RenderPicture(float scale, float angle);
    bool LoadNeighbour(int target);
    void ComputeSlide();
    void SlideNeighbourIn();
    void SwitchTo(int target);
    // Starts reading the current picture's neighbours, the ones a drag or a switch brings next.
    void ReadNeighboursAhead();
    void RemovePicture(int index);
    int NextPicture() const;
    int PreviousPicture() const;

    // Drawing (DemoPaint.cpp).
    void OnSize();
    // Draws the picture area, its top-left corner at the painter's origin.
    void PaintArea(QPainter& painter) const;
    // What the picture area of the given size shows, drawn with its top-left corner at the
    // painter's origin onto a black ground.
    void DrawPicture(QPainter& painter, QSize area) const;
    // The shown picture with its top-left corner at (x, y), as much of it as the area shows.
    void DrawShown(QPainter& painter, QSize area, std::int64_t x, std::int64_t y) const;
    // What is drawn from now on; nothing for no picture.
    void Show(std::optional<ShownPicture> shown);
    void DrawPointTexts(QPainter& painter, int width) const;
    void DrawOverview(QPainter& painter, QSize area) const;

    // Panel scaling of a pan: value x extent / divisor, truncated toward zero.
    static std::int32_t PanelScale(std::int64_t value, std::int64_t extent, std::uint32_t divisor);

    // A report's row for the settings panel's list. While the page is current rows go in every
    // 20 ms, with the other rows that came by then: the list is drawn once for them all, not once
    // per report.
    void AddReportRow(QString gesture, QString frame);
    void FlushReportRows();

    QString m_strFolder;
    CDemoSetPage* m_pSetPage = nullptr;
    LiveArea* m_pArea = nullptr;
    QTimer* m_pRowTimer = nullptr;
    std::vector<GestureReportRow> m_pendingRows;
    QRect m_rcPicture;
    QStringList m_strPictures;
    std::int32_t m_nPictures = 0;
    std::int32_t m_nCurPicture = 0;
    std::shared_ptr<const PackedDib> m_pSourceDib;
    std::optional<ShownPicture> m_shown;
    std::uint64_t m_shownVersion = 0;               // counts the changes of m_shown
    mutable std::unique_ptr<PackedDib> m_pShowDib;  // m_shown made whole, for ShowDib()
    // The part of the shown picture last drawn, kept for repaints that show the same part.
    mutable QImage m_shownPart;
    mutable QImage m_shownSpare;  // where the next part is made, from the last one where they meet
    mutable QRect m_shownPartRect;
    mutable std::uint64_t m_shownPartVersion = 0;
    PictureReadAhead m_readAhead;
    QImage m_NextImage;
    std::int32_t m_nNextPicture = -1;  // the index m_NextImage was loaded from
    float m_fScale = 1.0f;
    float m_fAngle = 0.0f;
    std::int32_t m_nOffsetX = 0;
    std::int32_t m_nOffsetY = 0;
    std::int32_t m_nSlideX = 0;
    std::uint32_t m_nPoints = 0;
    std::array<QPoint, kMaxPoints> m_ptCur{};
    std::array<PointInfo, kMaxPoints> m_PointInfo{};
    std::array<QPoint, kMaxPoints> m_ptLast{};
    std::uint32_t m_nGestureState = 0;
    bool m_bRotating = false;
    std::uint32_t m_nSavedChipClass = 0;
    GestureSettings m_settings;
};
