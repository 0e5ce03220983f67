#include "MessageInterception.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace vx {

namespace {

struct FollowUp {
    QEvent::Type message;
    QEvent::Type handled; // what Qt sends to the same window once it has handled `message`
};

// QApplication follows a mouse move with a hover move and a leave with a hover leave (for a
// window with hover events on), and a top-level window's activation or deactivation with an
// activation change.
constexpr FollowUp kFollowUps[] = {
    {QEvent::MouseMove, QEvent::HoverMove},
    {QEvent::Leave, QEvent::HoverLeave},
    {QEvent::WindowActivate, QEvent::ActivationChange},
    {QEvent::WindowDeactivate, QEvent::ActivationChange},
};

std::optional<FollowUp> followUpOf(QEvent::Type message) {
    const auto found = std::ranges::find(kFollowUps, message, &FollowUp::message);
    if (found == std::end(kFollowUps))
        return std::nullopt;
    return *found;
}

bool listed(const std::vector<QEvent::Type> &list, QEvent::Type type) {
    return std::ranges::find(list, type) != list.end();
}

} // namespace

// The stub of one intercepted window.
class MessageInterception::WindowEntry : public QObject {
public:
    WindowEntry(QWidget *window, Proc proc) : window_(window), proc_(std::move(proc)) {
        window->installEventFilter(this);
    }

    ~WindowEntry() override {
        if (window_)
            window_->removeEventFilter(this);
    }

    QWidget *window() const { return window_; }

    void addToMessageList(QEvent::Type message, int when) {
        if (when & kAfter) {
            const auto followUp = followUpOf(message);
            if (!followUp)
                throw std::invalid_argument("no after-list for this event type");
            if (followUp->handled == QEvent::HoverMove || followUp->handled == QEvent::HoverLeave)
                window_->setAttribute(Qt::WA_Hover);
            addTo(afterList_, message);
        }
        if (when & kBefore)
            addTo(beforeList_, message);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        const QEvent::Type type = event->type();
        // Handled events come first: a procedure may end this stub, so nothing here touches the
        // stub after calling it.
        if (const auto message = takeHandled(type)) {
            callProc(false, *message);
            return false;
        }
        if (listed(afterList_, type))
            awaitHandled(type);
        if (listed(beforeList_, type))
            return callProc(true, type);
        return false;
    }

private:
    static void addTo(std::vector<QEvent::Type> &list, QEvent::Type message) {
        if (!listed(list, message))
            list.push_back(message);
    }

    bool callProc(bool before, QEvent::Type message) {
        // Locals only: the procedure may end this stub.
        const Proc proc = proc_;
        bool handled = false;
        proc(before, handled, window_, message);
        return handled;
    }

    // A newer event of the same kind replaces an older one whose handling Qt never announced.
    void awaitHandled(QEvent::Type message) {
        const QEvent::Type handled = followUpOf(message)->handled;
        std::erase_if(awaiting_, [&](QEvent::Type m) { return followUpOf(m)->handled == handled; });
        awaiting_.push_back(message);
    }

    std::optional<QEvent::Type> takeHandled(QEvent::Type type) {
        const auto found = std::ranges::find_if(
            awaiting_, [&](QEvent::Type m) { return followUpOf(m)->handled == type; });
        if (found == awaiting_.end())
            return std::nullopt;
        const QEvent::Type message = *found;
        awaiting_.erase(found);
        return message;
    }

    QPointer<QWidget> window_;
    Proc proc_;
    std::vector<QEvent::Type> beforeList_;
    std::vector<QEvent::Type> afterList_;
    std::vector<QEvent::Type> awaiting_; // passed on to the window, handling not yet announced
};

MessageInterception::MessageInterception(Proc proc) : proc_(std::move(proc)) {}

MessageInterception::~MessageInterception() { releaseAllWindows(); }

int MessageInterception::interceptWindow(QWidget *window) {
    int index = findWindowEntry(nullptr, true);
    if (index < 0) {
        entries_.emplace_back();
        index = static_cast<int>(entries_.size()) - 1;
    }
    // The stub exists before it is installed: a failed allocation leaves the window untouched.
    entries_[index] = std::make_unique<WindowEntry>(window, proc_);
    return index;
}

void MessageInterception::watchMessage(QWidget *window, QEvent::Type type, int when) {
    const int index = findWindowEntry(window, false);
    if (index < 0)
        throw std::invalid_argument("the window is not intercepted");
    entries_[index]->addToMessageList(type, when);
}

bool MessageInterception::releaseWindow(QWidget *window) {
    const int index = findWindowEntry(window, false);
    if (index < 0)
        return false;
    entries_[index].reset();
    return true;
}

void MessageInterception::releaseAllWindows() {
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
        entry->reset();
}

int MessageInterception::findWindowEntry(const QWidget *window, bool forAdding) const {
    for (int index = static_cast<int>(entries_.size()) - 1; index >= 0; --index) {
        const WindowEntry *entry = entries_[index].get();
        if (forAdding ? entry == nullptr : entry != nullptr && entry->window() == window)
            return index;
    }
    return -1;
}

} // namespace vx
