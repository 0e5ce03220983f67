#pragma once

#include "ControlSite.h"

#include <QPointer>
#include <QWidget>

namespace vx {

// The site a control has unless its container gives it another: the parent widget is the
// container. Display name: the control's object name; font and background: the parent's
// (the application's when there is no parent); DisplayAsDefault: false until the container
// sets it; UserMode: true (a running program) until set otherwise.
//
// Changes are reported as ambient changes: the control's object name, the parent's font and
// palette (also when the control moves to another parent), and the two setters.
class ParentSite : public ControlSite {
public:
    explicit ParentSite(QWidget &control);

    QString displayName() const override;
    QFont font() const override;
    bool displayAsDefault() const override { return displayAsDefault_; }
    OleColor backColor() const override;
    bool userMode() const override { return userMode_; }

    void setDisplayAsDefault(bool displayAsDefault);
    void setUserMode(bool userMode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchParent();

    QWidget &control_;
    QPointer<QWidget> parent_;
    bool displayAsDefault_ = false;
    bool userMode_ = true;
};

} // namespace vx
