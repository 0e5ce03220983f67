// The repaint of a button in every style and drawing state, to set beside QPushButtonRender of
// paint_bench's same run.

#include "VxButton.h"
#include "styles/ButtonStyle.h"

#include <benchmark/benchmark.h>

namespace vx {
namespace {

// Arguments: ButtonStyle, drawing state, width, height. The button has its style's colours
// (styles that keep the control's BackColor get RGB(70, 130, 180)) and the caption "Exit".
void RedrawButtonStyle(benchmark::State &state) {
    QWidget container;
    auto *button = new VxButton(&container);
    button->setObjectName(QStringLiteral("cmdExit"));
    button->resize(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
    button->initNew();
    button->setBackColor(rgb(70, 130, 180));
    button->setButtonStyle(static_cast<int>(state.range(0)));
    button->setCaption(QStringLiteral("Exit"));
    button->setLook({.drawingState = static_cast<DrawingState>(state.range(1))});
    for (auto _ : state)
        button->RedrawButton();
}
BENCHMARK(RedrawButtonStyle)
    ->ArgNames({"style", "state", "w", "h"})
    ->ArgsProduct(
        {benchmark::CreateDenseRange(0, kButtonStyleCount - 1, 1), {0, 1, 2}, {161}, {33}})
    ->ArgsProduct(
        {benchmark::CreateDenseRange(0, kButtonStyleCount - 1, 1), {0, 1, 2}, {400}, {100}});

} // namespace
} // namespace vx
