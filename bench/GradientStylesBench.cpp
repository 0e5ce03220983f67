// The repaint of a button in each of the gradient and rounded styles, in each drawing state,
// to set beside QPushButtonRender of paint_bench's same run.

#include "VxButton.h"

#include <benchmark/benchmark.h>

namespace vx {
namespace {

// Arguments: ButtonStyle, drawing state, width, height.
void RedrawButtonGradientStyles(benchmark::State &state) {
    QWidget container;
    auto *button = new VxButton(&container);
    button->setObjectName(QStringLiteral("cmdOpen"));
    button->resize(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
    button->initNew();
    button->setButtonStyle(static_cast<int>(state.range(0)));
    button->setBackColor(rgb(70, 130, 180));
    button->setCaption(QStringLiteral("Exit"));
    button->setLook({.drawingState = static_cast<DrawingState>(state.range(1))});
    for (auto _ : state)
        button->RedrawButton();
}
BENCHMARK(RedrawButtonGradientStyles)
    ->ArgNames({"style", "state", "w", "h"})
    ->ArgsProduct({{3, 6, 8, 10, 13, 14}, {0, 1, 2}, {161}, {33}})
    ->ArgsProduct({{3, 6, 8, 10, 13, 14}, {0, 1, 2}, {400}, {100}});

} // namespace
} // namespace vx
