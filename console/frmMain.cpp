/*
 * Builds the console's main window from a window definition, with a fixed size and controls placed
 * in twips, each control kept by name so the window can find it later. Timer2's ticks drive the
 * console clock, whose text shows in LBLTIME, and status text goes to two named labels. Messages
 * come as blocking or non-blocking boxes, and long work as a progress dialog that lives until its
 * last step. Closing this window closes every other window first.
 */
#include "frmMain.h"

#include "Operation.h"
#include "Settings.h"
#include "ToolOutputWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

// The window's definition and images are compiled into the console library.
static void initConsoleResources() { Q_INIT_RESOURCE(console); }

namespace sc {

frmMain::frmMain(const WindowDefinition &definition, const Settings &settings,
                 Operations &operations, TimeSource now, QWidget *parent)
    : QWidget(parent), settings_(settings), clock_(operations, std::move(now)) {
    setObjectName(definition.name);
    setWindowTitle(settings.title);
    if (!definition.icon.isEmpty())
        setWindowIcon(QIcon(definition.icon));
    setFont(definition.font);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, definition.backColor);
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(twipsToPixels(definition.clientTwips.width()),
                 twipsToPixels(definition.clientTwips.height()));

    // This must run before the lookups below, because control() finds nothing until controls_ is
    // filled; a missing or differently typed Timer2 or LBLTIME just leaves the clock unconnected.
    createControls(definition);

    if (auto *timer2 = qobject_cast<QTimer *>(control(QStringLiteral("Timer2"))))
        connect(timer2, &QTimer::timeout, &clock_, &ConsoleClock::tick);
    if (auto *clockLabel = qobject_cast<QLabel *>(control(QStringLiteral("LBLTIME"))))
        connect(&clock_, &ConsoleClock::timeShown, clockLabel, &QLabel::setText);
}

frmMain::~frmMain() = default;

WindowDefinition frmMain::shippedDefinition() {
    // The resources must be registered before the path under :/console can be read; a definition
    // that cannot be read ends the program through qFatal.
    initConsoleResources();
    QString error;
    auto def = WindowDefinition::fromFile(QStringLiteral(":/console/frmMain.json"), &error);
    if (!def)
        qFatal("frmMain: %s", qPrintable(error));
    return *def;
}

QObject *frmMain::control(const QString &name) const { return controls_.value(name); }

void frmMain::createControls(const WindowDefinition &definition) {
    QList<std::pair<int, QWidget *>> tabOrder;
    for (const ControlDefinition &def : definition.controls) {
        QObject *object = nullptr;
        QWidget *widget = nullptr;
        // Timers are plain objects with no geometry and no place in the tab order; they start at
        // once only when enabled.
        if (def.kind == QLatin1String("timer")) {
            auto *timer = new QTimer(this);
            timer->setTimerType(Qt::PreciseTimer);
            timer->setInterval(def.interval);
            if (def.enabled)
                timer->start();
            object = timer;
        } else if (def.kind == QLatin1String("label")) {
            auto *label = new QLabel(def.caption, this);
            label->setAlignment(def.alignment);
            if (def.foreColor.isValid()) {
                QPalette pal = label->palette();
                pal.setColor(QPalette::WindowText, def.foreColor);
                label->setPalette(pal);
            }
            widget = label;
        } else if (def.kind == QLatin1String("picture")) {
            auto *picture = new QLabel(this);
            picture->setPixmap(QPixmap(def.image));
            picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            widget = picture;
        } else if (def.kind == QLatin1String("button")) {
            widget = new QPushButton(def.caption, this);
        } else {
            // Unknown kinds are skipped after the warning, so they never reach controls_ and
            // control() returns null for them.
            qWarning("frmMain: control %s of unknown kind %s", qPrintable(def.name),
                     qPrintable(def.kind));
            continue;
        }
        if (widget) {
            widget->setGeometry(twipsToPixels(def.twips));
            if (def.font)
                widget->setFont(*def.font);
            widget->setVisible(def.visible);
            // Only widgets that have a tab index and can take focus join the order; QLabel takes
            // no focus by default, so labels and pictures stay out.
            if (def.tabIndex >= 0 && widget->focusPolicy() != Qt::NoFocus)
                tabOrder.append({def.tabIndex, widget});
            object = widget;
        }
        object->setObjectName(def.name);
        controls_.insert(def.name, object);
    }
    // Sorted by tab index and then chained in pairs: indices 3, 1, 2 give setTabOrder(1,2) and
    // then setTabOrder(2,3). std::sort is not stable, so equal indices come in no set order.
    std::sort(tabOrder.begin(), tabOrder.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
}

void frmMain::setStatus(StatusLine line, const QString &text) {
    // Backup status goes to lblm and any other line to lbli; without that label the text is
    // dropped.
    const QString name =
        line == StatusLine::Backup ? QStringLiteral("lblm") : QStringLiteral("lbli");
    if (auto *label = qobject_cast<QLabel *>(control(name)))
        label->setText(text);
}

void frmMain::message(const QString &text) {
    // exec() blocks until the box is closed.
    QMessageBox box(QMessageBox::NoIcon, settings_.title, text, QMessageBox::Ok, this);
    box.exec();
}

void frmMain::notice(const QString &text) {
    // Returns at once; the box deletes itself when it is closed.
    auto *box = new QMessageBox(QMessageBox::NoIcon, settings_.title, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void frmMain::progress(const QString &what, int done, int total) {
    // Reaching total ends the progress: done 10 of total 10 deletes the dialog, and a total of 0
    // never shows one.
    if (done >= total) {
        delete progress_;
        progress_ = nullptr;
        return;
    }
    if (!progress_) {
        // Created on the first call with no cancel button, since the cancel text is null; it
        // appears only once the work has lasted 500 ms.
        progress_ = new QProgressDialog(what, QString(), 0, total, this);
        progress_->setWindowTitle(settings_.title);
        progress_->setWindowModality(Qt::NonModal);
        progress_->setMinimumDuration(500);
    }
    // Gives a label such as "Copying: 3 of 10"; the maximum is reset on every call because total
    // may change between calls.
    progress_->setLabelText(QStringLiteral("%1: %2 of %3").arg(what).arg(done).arg(total));
    progress_->setMaximum(total);
    progress_->setValue(done);
}

std::unique_ptr<ToolOutput> frmMain::toolOutput(const QString &title) {
    return ToolOutputWindow::open(title, this);
}

void frmMain::exitConsole() { close(); }

void frmMain::closeEvent(QCloseEvent *event) {
    // Every other open window goes first, then this one; with no window left the program ends.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            window->close();
    event->accept();
}

} // namespace sc
