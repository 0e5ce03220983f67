// The repaint of a console button (AmberGloss) and a large gradient, each beside Qt's own work
// of the same size in the same run: QPushButton::render with the default style, and a
// QLinearGradient fill with QPainter.

#include "VxButton.h"
#include "paint/Gradient.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <benchmark/benchmark.h>

namespace vx {
namespace {

// Arguments: drawing state, width, height.
void RedrawButtonAmberGloss(benchmark::State &state) {
    QWidget container;
    auto *button = new VxButton(&container);
    button->setObjectName(QStringLiteral("cmdexit"));
    button->resize(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    button->initNew();
    button->setButtonStyle(7);
    button->setBackColor(rgb(173, 209, 255));
    button->setCaption(QStringLiteral("Exit"));
    button->setLook({.drawingState = static_cast<DrawingState>(state.range(0))});
    for (auto _ : state)
        button->RedrawButton();
}
BENCHMARK(RedrawButtonAmberGloss)
    ->ArgNames({"state", "w", "h"})
    ->ArgsProduct({{0, 1, 2}, {161}, {33}})
    ->ArgsProduct({{0, 1, 2}, {400}, {100}});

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

// Argument: the gradient direction (0 horizontal, 1 vertical, 2 and 3 diagonal).
void DrawGradient1000(benchmark::State &state) {
    Surface surface(1000, 1000);
    const auto direction = static_cast<GradientDirection>(state.range(0));
    for (auto _ : state)
        DrawGradient(surface, 0, 0, 1000, 1000, rgb(255, 255, 225), rgb(255, 143, 70), direction);
}
BENCHMARK(DrawGradient1000)->ArgName("direction")->DenseRange(0, 3);

void QLinearGradientFill1000(benchmark::State &state) {
    QImage target(1000, 1000, QImage::Format_RGB32);
    QLinearGradient gradient(0, 0, 0, 999);
    gradient.setColorAt(0, QColor(255, 255, 225));
    gradient.setColorAt(1, QColor(70, 143, 255));
    for (auto _ : state) {
        QPainter painter(&target);
        painter.fillRect(target.rect(), gradient);
    }
}
BENCHMARK(QLinearGradientFill1000);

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
