/*
 * Provides the default site by watching the control and its parent widget. The constructor
 * installs an event filter on the control before looking up the parent, so a later re-parenting
 * reaches eventFilter, which moves the filter to the new parent. Font and palette changes of the
 * watched parent become ambient notifications. The default and cancel flags are kept as grabbed
 * window-shortcut ids, and the destructor releases them.
 */
#include "ParentSite.h"

#include <QApplication>
#include <QEvent>
#include <QKeySequence>

namespace vx {

ParentSite::ParentSite(QWidget &control) : control_(control) {
    // A rename of the control changes what displayName returns, so it is announced at once.
    connect(&control_, &QObject::objectNameChanged, this,
            [this] { emit ambientChanged(QStringLiteral("DisplayName")); });
    // The filter on the control is what sees ParentChange; watchParent then attaches to whatever
    // parent the control has now.
    control_.installEventFilter(this);
    watchParent();
}

// The control may stay with another site: it no longer takes the keys of this one.
ParentSite::~ParentSite() {
    routeKeys(defaultKeys_, false, {});
    routeKeys(cancelKeys_, false, {});
}

QString ParentSite::displayName() const { return control_.objectName(); }

// parent_ is a QPointer, so a parent destroyed under the control also falls back to the
// application font.
QFont ParentSite::font() const { return parent_ ? parent_->font() : QApplication::font(); }

OleColor ParentSite::backColor() const {
    const QColor color = parent_ ? parent_->palette().color(parent_->backgroundRole())
                                 : QApplication::palette().color(QPalette::Window);
    // Only red, green and blue are kept; the alpha of the palette colour is dropped.
    return rgb(color.red(), color.green(), color.blue());
}

void ParentSite::setDisplayAsDefault(bool displayAsDefault) {
    // No notification when nothing changes, so repeated calls with the same value stay silent.
    if (displayAsDefault_ == displayAsDefault)
        return;
    displayAsDefault_ = displayAsDefault;
    emit ambientChanged(QStringLiteral("DisplayAsDefault"));
}

void ParentSite::setUserMode(bool userMode) {
    if (userMode_ == userMode)
        return;
    userMode_ = userMode;
    emit ambientChanged(QStringLiteral("UserMode"));
}

void ParentSite::setDefault(bool isDefault) {
    // Keys are routed first, then the display flag follows, which announces DisplayAsDefault only
    // if it actually changed.
    routeKeys(defaultKeys_, isDefault, {Qt::Key_Return, Qt::Key_Enter});
    setDisplayAsDefault(isDefault);
}

void ParentSite::setCancel(bool isCancel) { routeKeys(cancelKeys_, isCancel, {Qt::Key_Escape}); }

void ParentSite::routeKeys(std::vector<int> &ids, bool route, std::initializer_list<Qt::Key> keys) {
    // An empty id list means not routed, so a call asking for the current state does nothing:
    // setDefault(true) twice grabs Enter only once, and a release with an empty key list, as in
    // the destructor, only drops ids already held.
    if (route == !ids.empty())
        return;
    if (route) {
        for (const Qt::Key key : keys)
            ids.push_back(control_.grabShortcut(QKeySequence(key), Qt::WindowShortcut));
    } else {
        for (const int id : ids)
            control_.releaseShortcut(id);
        ids.clear();
    }
}

void ParentSite::watchParent() {
    // The old parent stops being watched first; if it was destroyed, the QPointer is already null
    // and nothing is removed.
    if (parent_)
        parent_->removeEventFilter(this);
    parent_ = control_.parentWidget();
    if (parent_)
        parent_->installEventFilter(this);
}

bool ParentSite::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &control_ && event->type() == QEvent::ParentChange) {
        watchParent();
        // A new parent may bring another font and palette, so both are announced without comparing
        // them.
        emit ambientChanged(QStringLiteral("Font"));
        emit ambientChanged(QStringLiteral("BackColor"));
    } else if (watched == parent_ && event->type() == QEvent::FontChange) {
        emit ambientChanged(QStringLiteral("Font"));
    } else if (watched == parent_ && event->type() == QEvent::PaletteChange) {
        emit ambientChanged(QStringLiteral("BackColor"));
    }
    // Returning false lets every event continue to the control or the parent unchanged.
    return false;
}

} // namespace vx
