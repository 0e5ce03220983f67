#include "ParentSite.h"

#include <QApplication>
#include <QEvent>

namespace vx {

ParentSite::ParentSite(QWidget &control) : control_(control) {
    connect(&control_, &QObject::objectNameChanged, this,
            [this] { emit ambientChanged(QStringLiteral("DisplayName")); });
    control_.installEventFilter(this);
    watchParent();
}

QString ParentSite::displayName() const { return control_.objectName(); }

QFont ParentSite::font() const { return parent_ ? parent_->font() : QApplication::font(); }

OleColor ParentSite::backColor() const {
    const QColor color = parent_ ? parent_->palette().color(parent_->backgroundRole())
                                 : QApplication::palette().color(QPalette::Window);
    return rgb(color.red(), color.green(), color.blue());
}

void ParentSite::setDisplayAsDefault(bool displayAsDefault) {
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

void ParentSite::watchParent() {
    if (parent_)
        parent_->removeEventFilter(this);
    parent_ = control_.parentWidget();
    if (parent_)
        parent_->installEventFilter(this);
}

bool ParentSite::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &control_ && event->type() == QEvent::ParentChange) {
        watchParent();
        emit ambientChanged(QStringLiteral("Font"));
        emit ambientChanged(QStringLiteral("BackColor"));
    } else if (watched == parent_ && event->type() == QEvent::FontChange) {
        emit ambientChanged(QStringLiteral("Font"));
    } else if (watched == parent_ && event->type() == QEvent::PaletteChange) {
        emit ambientChanged(QStringLiteral("BackColor"));
    }
    return false;
}

} // namespace vx
