#pragma once

#include "paint/Colors.h"

#include <QFont>
#include <QObject>
#include <QString>

namespace vx {

// What a container offers one control placed on it: the ambient properties, and a
// notification naming the ambient property that changed ("DisplayName", "Font",
// "DisplayAsDefault", "BackColor", "UserMode"). Each control has a site of its own.
class ControlSite : public QObject {
    Q_OBJECT

public:
    ~ControlSite() override;

    // The control's name as the container shows it (a new instance's Caption).
    virtual QString displayName() const = 0;
    virtual QFont font() const = 0;
    // Whether the container shows this control as its default button.
    virtual bool displayAsDefault() const = 0;
    virtual OleColor backColor() const = 0;
    // True while a program runs, false in a form designer.
    virtual bool userMode() const = 0;

signals:
    void ambientChanged(const QString &name);
};

} // namespace vx
