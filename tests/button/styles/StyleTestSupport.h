#pragma once

#include "PaintedButton.h"
#include "support/PixelArt.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// The inputs that tell the looks of a style apart, and tables of such looks.
namespace vx::test {

// Each modifier below changes one thing about a button's inputs; they combine:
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

// The button's pixels as text (see PixelArt).
inline std::string picture(const PaintedButton &button, const sc::test::PixelLegend &legend) {
    return sc::test::PixelArt(button.surface.image(), legend);
}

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
