// Qt's own work to set beside the button's repaints (StyleRepaintBench.cpp) and a large
// gradient in the same run: QPushButton::render with the default style, and a QLinearGradient
// fill with QPainter.

#include "paint/Gradient.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <benchmark/benchmark.h>

namespace vx {
namespace {

// Arguments: width, height.
void QPushButtonRender(benchmark::State &state) {
    QPushButton button(QStringLiteral("Exit"));
    button.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    QImage target(button.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        button.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(QPushButtonRender)->ArgNames({"w", "h"})->Args({161, 33})->Args({400, 100});

constexpr OleColor kFrom = rgb(255, 255, 225);
constexpr OleColor kTo = rgb(255, 143, 70);

// Arguments: the gradient direction (0 horizontal, 1 vertical, 2 and 3 diagonal), width,
// height.
void DrawGradientFill(benchmark::State &state) {
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    Surface surface(width, height);
    const auto direction = static_cast<GradientDirection>(state.range(0));
    for (auto _ : state) {
        DrawGradient(surface, 0, 0, width, height, kFrom, kTo, direction);
        benchmark::DoNotOptimize(surface.row(0));
    }
}
BENCHMARK(DrawGradientFill)
    ->ArgNames({"direction", "w", "h"})
    ->ArgsProduct({{0, 1, 2, 3}, {1000}, {1000}})
    ->ArgsProduct({{0, 1, 2, 3}, {161}, {33}})
    ->ArgsProduct({{0, 1, 2, 3}, {400}, {100}});

// Arguments: width, height. A vertical gradient, the same colours.
void QLinearGradientFill(benchmark::State &state) {
    QImage target(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                  QImage::Format_RGB32);
    QLinearGradient gradient(0, 0, 0, target.height() - 1);
    gradient.setColorAt(0, QColor::fromRgb(ToPixel(kFrom)));
    gradient.setColorAt(1, QColor::fromRgb(ToPixel(kTo)));
    for (auto _ : state) {
        QPainter painter(&target);
        painter.fillRect(target.rect(), gradient);
    }
}
BENCHMARK(QLinearGradientFill)
    ->ArgNames({"w", "h"})
    ->Args({1000, 1000})
    ->Args({161, 33})
    ->Args({400, 100});

} // namespace
} // namespace vx

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
