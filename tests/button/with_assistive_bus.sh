#!/usr/bin/env bash
# Runs a test program as if a screen reader were listening: a private D-Bus session with the
# AT-SPI bus, an Xvfb display, Qt's AT-SPI bridge switched on.
# Usage: with_assistive_bus.sh PROGRAM [ARGS...]
set -euo pipefail
exec dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately &
    launcher=$!
    trap "kill $launcher" EXIT
    for _ in $(seq 50); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
            org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
        sleep 0.1
    done
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb SC_REQUIRE_ACCESSIBILITY=1 \
        xvfb-run -a "$@"' bash "$@"
