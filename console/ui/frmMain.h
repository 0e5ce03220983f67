#pragma once

#include "core/ConsoleClock.h"
#include "core/Reporter.h"
#include "ui/WindowDefinition.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QProgressDialog;

namespace sc {

struct Settings;
class Operations;

// The console's one window: the clock, the picture, the title, the status labels and the
// buttons, built from its window definition. It shows what the operations report; the
// operations themselves know nothing of it.
class frmMain : public QWidget, public Reporter {
    Q_OBJECT
public:
    frmMain(const WindowDefinition &definition, const Settings &settings, Operations &operations,
            TimeSource now, QWidget *parent = nullptr);
    ~frmMain() override;

    // The window's definition as the program ships it. Its fonts, where missing, are drawn
    // with installed look-alikes (URW Gothic for Century Gothic, DejaVu Sans for Tahoma).
    static WindowDefinition shippedDefinition();

    // A control by the name its definition gives it (a QWidget, or a QTimer for timers).
    QObject *control(const QString &name) const;
    // The clock behind Timer2 and the schedule it runs.
    const ConsoleClock &clock() const { return clock_; }

    void setStatus(StatusLine line, const QString &text) override;
    void message(const QString &text) override;
    void notice(const QString &text) override;
    void progress(const QString &what, int done, int total) override;
    void progressStopped(const QString &what) override;
    std::unique_ptr<ToolOutput> toolOutput(const QString &title) override;

public slots:
    // Closes every other open top-level window, then this one; the program then ends.
    void exitConsole();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void createControls(const WindowDefinition &definition);
    QWidget *createButton(const ControlDefinition &def);
    void bindClicks(Operations &operations);
    // "Undo last": names the run it would undo and asks before it does.
    void askUndo(Operations &operations);

    const Settings &settings_;
    ConsoleClock clock_;
    QHash<QString, QObject *> controls_;
    QProgressDialog *progress_ = nullptr;
    QString iconPending_; // the definition's icon until the first paint
};

} // namespace sc
