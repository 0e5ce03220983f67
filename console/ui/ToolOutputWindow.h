#pragma once

#include "core/Reporter.h"

#include <QWidget>
#include <memory>

class QPlainTextEdit;

namespace sc {

// A top-level window of the console that shows a tool's output as it comes, titled with the
// tool's command. It closes itself when the tool ends with success and stays open, with the
// output, when it fails; the operator closes it then.
class ToolOutputWindow : public QWidget {
    Q_OBJECT
public:
    // Shows a new window, kept with owner's windows; the returned handle feeds it. The window
    // deletes itself when closed, and the handle outlives it safely.
    static std::unique_ptr<ToolOutput> open(const QString &title, QWidget *owner);

    void appendOutput(const QString &text);
    QString text() const;

private:
    ToolOutputWindow(const QString &title, QWidget *owner);

    QPlainTextEdit *view_;
};

} // namespace sc
