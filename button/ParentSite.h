#pragma once

#include "ControlSite.h"

#include <QPointer>
#include <QWidget>
#include <initializer_list>
#include <vector>

namespace vx {

// The site a control has unless its container gives it another: the parent widget is the
// container. Display name: the control's object name; font and background: the parent's
// (the application's when there is no parent); DisplayAsDefault: false until the container
// sets it; UserMode: true (a running program) until set otherwise.
//
// Changes are reported as ambient changes: the control's object name, the parent's font and
// palette (also when the control moves to another parent), and the two setters.
//
// The container also names its default button (Enter) and its cancel button (Esc): the key,
// pressed anywhere in the control's window, reaches the control as its access key (a
// QEvent::Shortcut), unless the focused widget takes it (a focused vxbutton takes its Enter).
class ParentSite : public ControlSite {
public:
    explicit ParentSite(QWidget &control);
    ~ParentSite() override;

    QString displayName() const override;
    QFont font() const override;
    bool displayAsDefault() const override { return displayAsDefault_; }
    OleColor backColor() const override;
    bool userMode() const override { return userMode_; }

    void setDisplayAsDefault(bool displayAsDefault);
    void setUserMode(bool userMode);

    // The default button also displays as default.
    void setDefault(bool isDefault);
    bool isDefault() const { return !defaultKeys_.empty(); }
    void setCancel(bool isCancel);
    bool isCancel() const { return !cancelKeys_.empty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchParent();
    // Routes the keys to the control (or stops routing them); keeps the shortcut ids.
    void routeKeys(std::vector<int> &ids, bool route, std::initializer_list<Qt::Key> keys);

    QWidget &control_;
    QPointer<QWidget> parent_;
    bool displayAsDefault_ = false;
    bool userMode_ = true;
    std::vector<int> defaultKeys_;
    std::vector<int> cancelKeys_;
};

} // namespace vx
