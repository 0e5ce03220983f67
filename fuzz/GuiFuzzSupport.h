#pragma once

namespace sc::fuzz {

// Creates, once, the application that fonts, colours and images need (offscreen platform).
void startGuiApplication();

} // namespace sc::fuzz
