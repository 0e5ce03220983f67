#pragma once

#include <QEvent>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace vx {

// Lets one control listen in on the events of a few windows (its own and its form's): each
// intercepted window gets a stub, a Qt event filter of its own, that passes every event on and
// calls the control's procedure for the event types the control watches.
//
// A watched type goes on the before-list (the procedure runs before the window handles the
// event, and may handle it itself through `handled`), on the after-list (the procedure runs once
// the window has handled it), or on both; a registration names its lists by bit values, 2
// before and 1 after. Qt has no hook at the end of an event's handling, but it follows each
// event that the after-list may hold with a further event to the same window as soon as the
// window has handled it (see watchMessage); the stub calls the procedure there.
//
// Stubs are removed in any order, and intercepting one window twice stacks two stubs. Nothing
// is left behind when the interception is destroyed, whichever of its windows is gone by then.
class MessageInterception {
public:
    // The control's procedure: `before` tells the list, `handled` answers a before-event
    // (true: the window never sees it), `window` is the intercepted window, `type` the event's.
    using Proc =
        std::function<void(bool before, bool &handled, QWidget *window, QEvent::Type type)>;

    static constexpr int kAfter = 1;
    static constexpr int kBefore = 2;

    explicit MessageInterception(Proc proc);
    ~MessageInterception();

    MessageInterception(const MessageInterception &) = delete;
    MessageInterception &operator=(const MessageInterception &) = delete;

    // Puts a new stub in front of the window; returns its entry.
    int interceptWindow(QWidget *window);
    // Adds the event type to the lists of the window's newest stub. On the after-list only
    // MouseMove, Leave, WindowActivate and WindowDeactivate are possible (std::invalid_argument
    // otherwise); the first two turn on the window's hover events, which Qt needs for it and which
    // stay on.
    void watchMessage(QWidget *window, QEvent::Type type, int when);
    // Removes the window's newest stub. False when the window has none.
    bool releaseWindow(QWidget *window);
    void releaseAllWindows();

private:
    class WindowEntry;

    // The newest entry holding the window, or for adding, the newest free entry; -1 if none.
    int findWindowEntry(const QWidget *window, bool forAdding) const;

    Proc proc_;
    std::vector<std::unique_ptr<WindowEntry>> entries_; // a null entry is free
};

} // namespace vx
