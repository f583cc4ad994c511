// The picture page's work for one step of a two-finger gesture on a picture of the size the
// shipped ones have (1024 x 768): turning the scaled picture, scaling the source again, and a
// zoom step, which does both into new blocks. Both run on the GUI thread while the fingers move, so each
// bounds the longest stall of the page; the reference is a plain copy of the turned block's bytes.

#include "shell/picture/DibOperations.h"
#include "shell/picture/ShownPicture.h"

#include <benchmark/benchmark.h>
#include <QImage>

#include <cstring>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<PackedDib> Picture(int width, int height) {
    auto dib = PackedDib::Create(width, height, 24);
    auto pixels = dib->Pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    }
    return dib;
}

void BM_TurnAPictureBy20Degrees(benchmark::State& state) {
    const auto source = Picture(1024, 768);
    std::unique_ptr<PackedDib> turned;
    float angle = 0.35f;
    for (auto _ : state) {
        // A turning gesture turns the same scaled picture a little further at every step.
        angle += 0.001f;
        benchmark::DoNotOptimize(RotateDib24(*source, turned, angle));
    }
    state.counters["megapixels"] = static_cast<double>(turned->Width()) * turned->Height() / 1e6;
}

void BM_ScaleAPictureBy1_2(benchmark::State& state) {
    const auto source = Picture(1024, 768);
    std::unique_ptr<PackedDib> scaled;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScaleDib24(*source, scaled, 1.2f));
    }
}

// A step of a pinch on a turned picture, as the page makes it: the source scaled afresh and the
// scaled copy turned into a new block, both replacing the ones shown; from 1x to 2x in 5% steps.
void BM_ZoomStepOfATurnedPicture(benchmark::State& state) {
    const auto source = Picture(1024, 768);
    std::unique_ptr<PackedDib> scaledShown;
    std::unique_ptr<PackedDib> turnedShown;
    int step = 0;
    for (auto _ : state) {
        const float factor = 1.0f + 0.05f * static_cast<float>(step++ % 21);
        std::unique_ptr<PackedDib> scaled;
        std::unique_ptr<PackedDib> turned;
        benchmark::DoNotOptimize(ScaleDib24(*source, scaled, factor));
        benchmark::DoNotOptimize(RotateDib24(*scaled, turned, 0.35f));
        scaledShown = std::move(scaled);
        turnedShown = std::move(turned);
    }
}

// What the page does instead at a step of a gesture on a picture zoomed by 1.6 and turned: the
// part of the turned picture its drawing area shows (as large as the area of the workbench's
// window at its first size), worked out from the picture itself. The part is in the middle of the
// turned square, where every pixel shows the picture.
void BM_VisiblePartOfAZoomedTurnedPicture(benchmark::State& state) {
    const std::shared_ptr<const PackedDib> source = Picture(1024, 768);
    const auto scaled = ShownPicture::Scaled(source, 1.6f);
    QImage part(392, 592, QImage::Format_RGB32);
    float angle = 0.35f;
    for (auto _ : state) {
        angle += 0.001f;
        const auto shown = scaled->Turned(angle);
        const QRect visible(static_cast<int>(shown->Width() / 2) - 196,
                            static_cast<int>(shown->Height() / 2) - 296, 392, 592);
        shown->FillRgb32(visible, reinterpret_cast<std::uint32_t*>(part.bits()), part.bytesPerLine() / 4);
        benchmark::DoNotOptimize(part.bits());
    }
}

// The reference: copying as many bytes as a turn writes.
void BM_CopyTheBytesOfATurn(benchmark::State& state) {
    const std::size_t bytes = 1280u * 1280u * 3u;
    std::vector<std::uint8_t> from(bytes, 1);
    std::vector<std::uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
}

BENCHMARK(BM_TurnAPictureBy20Degrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleAPictureBy1_2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStepOfATurnedPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisiblePartOfAZoomedTurnedPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyTheBytesOfATurn)->Unit(benchmark::kMillisecond);

}  // namespace
