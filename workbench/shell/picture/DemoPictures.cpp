// The picture page's pictures: the first one, the scaled and turned copies, the pans, and the
// neighbour picture that slides in and takes over.

#include "core/Records.h"
#include "shell/DelayMs.h"
#include "shell/picture/CDemoDlg.h"
#include "shell/picture/PictureFiles.h"
#include "shell/widgets/LiveArea.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::uint32_t kSlideStepMs = 18;

std::int32_t ClampToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void CDemoDlg::LoadFirstPicture() {
    m_nCurPicture = 0;
    m_nPictures = ScanPictureFolder(m_strFolder, m_strPictures);
    // The middle picture shows first. One that cannot be loaded leaves the list, and the middle of
    // the rest is tried, so a folder where nothing loads ends up as an empty one.
    while (m_nPictures > 0) {
        m_nCurPicture = m_nPictures / 2;
        std::unique_ptr<PackedDib> loaded;
        if (LoadPictureDib(m_strPictures[m_nCurPicture], loaded)) {
            m_pSourceDib = std::move(loaded);
            if (RenderPicture(1.0f, 0.0f)) {
                ReadNeighboursAhead();
                return;
            }
        }
        RemovePicture(m_nCurPicture);
    }
    m_nCurPicture = 0;
}

bool CDemoDlg::RenderPicture(float scale, float angle) {
    if (!m_pSourceDib) {
        return false;
    }
    // Nothing replaces what is shown until both steps are known to be possible, so a size the cap
    // refuses leaves the picture, its scale and its angle as they were.
    auto shown = ShownPicture::Scaled(m_pSourceDib, scale);
    if (shown && angle != 0.0f) {
        shown = shown->Turned(angle);
    }
    if (!shown) {
        return false;
    }
    Show(std::move(shown));
    m_fScale = scale;
    m_fAngle = angle;
    if (!m_NextImage.isNull()) {
        ComputeSlide();
    }
    return true;
}

int CDemoDlg::NextPicture() const {
    return m_nCurPicture + 1 < m_nPictures ? m_nCurPicture + 1 : 0;
}

int CDemoDlg::PreviousPicture() const {
    return m_nCurPicture > 0 ? m_nCurPicture - 1 : m_nPictures - 1;
}

void CDemoDlg::Show(std::optional<ShownPicture> shown) {
    m_shown = std::move(shown);
    ++m_shownVersion;
    m_pShowDib.reset();
}

const PackedDib* CDemoDlg::ShowDib() const {
    if (m_shown && !m_pShowDib) {
        m_pShowDib = m_shown->Whole();
    }
    return m_pShowDib.get();
}

void CDemoDlg::MovePicture(std::int32_t dx, std::int32_t dy) {
    if (!m_shown) {
        return;
    }
    // Sizes a header field holds.
    const auto w = static_cast<std::int32_t>(m_shown->Width());
    const auto h = static_cast<std::int32_t>(m_shown->Height());
    const std::int32_t width = m_rcPicture.width();
    const std::int32_t height = m_rcPicture.height();

    m_nOffsetX = ClampToInt32(std::int64_t{m_nOffsetX} + PanelScale(dx, width, g_PanelConf.nMaxX));

    if (m_settings.m_nGestureSource == 1 && m_settings.m_bSwitchPic) {
        // Every chip pan switches the picture: left to the next one, any other way to the
        // previous one. A neighbour already brought in by a drag is the one that comes.
        int target = m_nNextPicture;
        if (m_NextImage.isNull()) {
            target = dx < 0 ? NextPicture() : PreviousPicture();
            if (!LoadNeighbour(target)) {
                return;
            }
            ComputeSlide();
        }
        SlideNeighbourIn();
        SwitchTo(target);
        return;
    }

    // Vertically the picture may go until its edge reaches the area's edge, and stops there on
    // the side the pan went to.
    const std::int64_t moved = std::int64_t{m_nOffsetY} + PanelScale(dy, height, g_PanelConf.nMaxY);
    const std::int64_t limit = (std::int64_t{height} + h) >> 1;
    if (std::llabs(moved) > limit) {
        m_nOffsetY = ClampToInt32(moved > 0 ? limit : -limit);
    } else {
        m_nOffsetY = static_cast<std::int32_t>(moved);
    }

    if (std::abs(std::int64_t{m_nOffsetX}) > (w >> 1) && m_nPictures > 1) {
        const int target = m_nOffsetX < 0 ? NextPicture() : PreviousPicture();
        // The neighbour stays loaded while the drag goes on towards it; only a new one is read.
        if (m_NextImage.isNull() || m_nNextPicture != target) {
            m_NextImage = QImage();
            if (!LoadNeighbour(target)) {
                return;
            }
        }
        ComputeSlide();
        if (std::abs(std::int64_t{m_nOffsetX}) > ((std::int64_t{width} + w) >> 1)) {
            SwitchTo(target);
        }
    } else {
        m_NextImage = QImage();
        m_nNextPicture = -1;
    }
}

bool CDemoDlg::LoadNeighbour(int target) {
    const PagePicture picture = m_readAhead.Take(m_strPictures[target]);
    if (picture.screen.isNull()) {
        // Not to be tried again in this run.
        RemovePicture(target);
        return false;
    }
    m_NextImage = picture.screen;
    m_nNextPicture = target;
    return true;
}

void CDemoDlg::ComputeSlide() {
    const std::int64_t shownWidth = m_shown ? m_shown->Width() : 0;
    const std::int64_t half = (std::int64_t{m_rcPicture.width()} + shownWidth + m_NextImage.width()) >> 1;
    m_nSlideX = ClampToInt32(m_nOffsetX < 0 ? m_nOffsetX + half : m_nOffsetX - half);
}

void CDemoDlg::SlideNeighbourIn() {
    std::int32_t step = std::abs(m_nSlideX) >> 4;
    if (m_nSlideX > 0) {
        step = -step;
    }
    while (step != 0 && std::abs(m_nSlideX) > std::abs(step)) {
        m_nSlideX += step;
        m_nOffsetX = ClampToInt32(std::int64_t{m_nOffsetX} + step);
        m_pArea->repaint();
        DelayMs(kSlideStepMs);
    }
}

void CDemoDlg::SwitchTo(int target) {
    m_NextImage = QImage();
    m_nNextPicture = -1;
    m_nOffsetX = 0;
    m_nOffsetY = 0;
    m_nSlideX = 0;
    PagePicture picture = m_readAhead.Take(m_strPictures[target]);
    if (!picture.dib) {
        // The picture could be shown as a neighbour but not loaded: it leaves the list and the
        // current picture comes back to the middle.
        RemovePicture(target);
        return;
    }
    m_pSourceDib = std::move(picture.dib);
    m_nCurPicture = target;
    RenderPicture(1.0f, 0.0f);
    ReadNeighboursAhead();
}

void CDemoDlg::ReadNeighboursAhead() {
    QStringList neighbours;
    if (m_pSourceDib && m_nPictures > 1) {
        neighbours.append(m_strPictures[NextPicture()]);
        if (PreviousPicture() != NextPicture()) {
            neighbours.append(m_strPictures[PreviousPicture()]);
        }
    }
    m_readAhead.Start(neighbours);
}

void CDemoDlg::RemovePicture(int index) {
    m_strPictures.removeAt(index);
    --m_nPictures;
    if (index < m_nCurPicture) {
        // The same picture stays current under its new index.
        --m_nCurPicture;
    } else if (index == m_nCurPicture) {
        m_pSourceDib.reset();
        Show(std::nullopt);
        if (m_nCurPicture >= m_nPictures) {
            m_nCurPicture = 0;
        }
    }
    // The neighbour's index may have moved with the list; it is read again when it is needed.
    m_NextImage = QImage();
    m_nNextPicture = -1;
    ReadNeighboursAhead();
}
