#pragma once

#include "ButtonStyle.h"
#include "paint/RedrawButton.h"
#include "support/PixelArt.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

// Painting one button in a test, and the inputs that tell the looks of a style apart.
namespace vx::test {

// A button of `style` in `state`, everything else at its default: enabled, no focus, not
// default, the form inactive, at run time, ShowFocusRect on.
inline PaintInputs buttonInputs(ButtonStyle style, DrawingState state) {
    PaintInputs inputs;
    inputs.buttonStyle = static_cast<int>(style);
    inputs.state.drawingState = state;
    return inputs;
}

// The modifiers below each change one thing about a button, and combine:
// focused(checked(buttonInputs(...))).

// It has the focus, in the active form.
inline PaintInputs focused(PaintInputs inputs) {
    inputs.state.hasFocus = true;
    inputs.state.focusCuesVisible = true;
    return inputs;
}

// It is the container's default button, in the active form.
inline PaintInputs defaultInActiveForm(PaintInputs inputs) {
    inputs.state.isDefault = true;
    inputs.state.focusCuesVisible = true;
    return inputs;
}

inline PaintInputs formInactive(PaintInputs inputs) {
    inputs.state.focusCuesVisible = false;
    return inputs;
}

// Checked, in check-box mode.
inline PaintInputs checked(PaintInputs inputs) {
    inputs.checkBoxMode = true;
    inputs.value = true;
    return inputs;
}

inline PaintInputs disabled(PaintInputs inputs) {
    inputs.enabled = false;
    return inputs;
}

inline PaintInputs withoutFocusRect(PaintInputs inputs) {
    inputs.showFocusRect = false;
    return inputs;
}

// The form is being designed (ambient UserMode false).
inline PaintInputs designMode(PaintInputs inputs) {
    inputs.userMode = false;
    return inputs;
}

// One repaint through RedrawButton, as the control runs it, on a fresh width x height surface.
struct PaintedButton {
    Surface surface;
    std::optional<Region> windowRegion;

    PaintedButton(const PaintInputs &inputs, int width, int height) : surface(width, height) {
        PaintContext ctx(surface, inputs);
        RedrawButton(ctx);
        windowRegion = ctx.windowRegion();
    }

    OleColor at(int x, int y) const { return surface.colorAt(x, y); }
    std::string picture(const sc::test::PixelLegend &legend) const {
        return sc::test::PixelArt(surface.image(), legend);
    }
    bool operator==(const PaintedButton &other) const {
        return surface.image() == other.surface.image();
    }
};

// A row of a table of looks: a button and what it must look like.
template <typename Expected> struct LookCase {
    const char *name;
    PaintInputs inputs;
    Expected expected;
};

template <typename Expected> void PrintTo(const LookCase<Expected> &c, std::ostream *out) {
    *out << c.name;
}

// Names each instantiated test after its case.
struct CaseName {
    template <typename Param>
    std::string operator()(const testing::TestParamInfo<Param> &info) const {
        return info.param.name;
    }
};

} // namespace vx::test
