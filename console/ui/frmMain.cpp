#include "ui/frmMain.h"

#include "PropertyBag.h"
#include "PropertyError.h"
#include "VxButton.h"
#include "core/GeneralDate.h"
#include "core/Log.h"
#include "core/Operation.h"
#include "core/Settings.h"
#include "core/UndoFiles.h"
#include "ui/ResourceImage.h"
#include "ui/ToolOutputWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <utility>

// The window's definition and images are compiled into this static library, which must
// register them itself.
static void initConsoleResources() { Q_INIT_RESOURCE(console); }

namespace sc {

namespace {

// What each button's Click runs. "Exit" ends the console; the others run an operation.
struct ClickBinding {
    const char *control;
    std::optional<Operation> operation; // none: exit
};
constexpr ClickBinding kClickBindings[] = {
    {"cmdexit", std::nullopt},        {"Commandb", Operation::Backup},
    {"cmdRepair", Operation::Repair}, {"cmdConfig", Operation::StockReset},
    {"Command1", Operation::CleanUp}, {"cmdReLab", Operation::LabRestore},
};

// Shown only when the administrator asks for the maintenance controls.
constexpr const char *kMaintenanceControls[] = {"Commandb", "cmdRepair", "cmdConfig", "Command1",
                                                "cmdReLab", "cmdUndo",   "lbli",      "lblm"};

// One of the window's images; the program goes on without a picture it cannot read.
QPixmap readImage(const QString &path) {
    QString error;
    const QImage image = readResourceImage(path, &error);
    if (image.isNull())
        qWarning("frmMain: image %s: %s", qPrintable(path), qPrintable(error));
    return QPixmap::fromImage(image);
}

} // namespace

frmMain::frmMain(const WindowDefinition &definition, const Settings &settings,
                 Operations &operations, TimeSource now, QWidget *parent)
    : QWidget(parent), settings_(settings), clock_(operations, std::move(now)) {
    clock_.setSchedule(Schedule::forSettings(settings));
    setObjectName(definition.name);
    setWindowTitle(settings.title);
    iconPending_ = definition.icon;
    setFont(definition.font);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, definition.backColor);
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(twipsToPixels(definition.clientTwips.width()),
                 twipsToPixels(definition.clientTwips.height()));

    createControls(definition);
    if (settings.showMaintenance)
        for (const char *name : kMaintenanceControls)
            if (auto *widget = qobject_cast<QWidget *>(control(QLatin1String(name))))
                widget->show();
    bindClicks(operations);
    // A status line longer than its label wraps at word boundaries, as labels of the platform
    // do; the lines below the label's height are cut, and the tooltip shows them whole.
    for (const char *name : {"lbli", "lblm"})
        if (auto *label = qobject_cast<QLabel *>(control(QLatin1String(name))))
            label->setWordWrap(true);

    if (auto *timer2 = qobject_cast<QTimer *>(control(QStringLiteral("Timer2"))))
        connect(timer2, &QTimer::timeout, &clock_, &ConsoleClock::tick);
    if (auto *clockLabel = qobject_cast<QLabel *>(control(QStringLiteral("LBLTIME"))))
        connect(&clock_, &ConsoleClock::timeShown, clockLabel, &QLabel::setText);
}

frmMain::~frmMain() = default;

WindowDefinition frmMain::shippedDefinition() {
    initConsoleResources();
    // The window's fonts keep their names; these installed look-alikes stand in for them where
    // they are missing. Without them each family would be looked for among all the fonts.
    QFont::insertSubstitutions(QStringLiteral("Century Gothic"),
                               {QStringLiteral("URW Gothic"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans")});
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
            picture->setPixmap(readImage(def.image));
            picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            widget = picture;
        } else if (def.kind == QLatin1String("button")) {
            widget = new QPushButton(def.caption, this);
        } else if (def.kind == QLatin1String("vxbutton")) {
            widget = createButton(def);
        } else {
            qWarning("frmMain: control %s of unknown kind %s", qPrintable(def.name),
                     qPrintable(def.kind));
            continue;
        }
        if (widget) {
            widget->setGeometry(twipsToPixels(def.twips));
            if (def.font)
                widget->setFont(*def.font);
            widget->setVisible(def.visible);
            // Labels keep their place in the definition but never take the focus.
            if (def.tabIndex >= 0 && (widget->focusPolicy() & Qt::TabFocus))
                tabOrder.append({def.tabIndex, widget});
            object = widget;
        }
        object->setObjectName(def.name);
        controls_.insert(def.name, object);
    }
    std::sort(tabOrder.begin(), tabOrder.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
}

QWidget *frmMain::createButton(const ControlDefinition &def) {
    auto *button = new vx::VxButton(this);
    button->setObjectName(def.name);
    button->setGeometry(twipsToPixels(def.twips));
    // Hidden first: a hidden button is painted only when it is shown.
    button->setVisible(def.visible);
    try {
        button->load(vx::PropertyBag::fromJsonObject(def.properties));
    } catch (const vx::PropertyError &error) {
        // A button whose saved properties are damaged keeps what loaded before the damage.
        Log::write(
            QStringLiteral("frmMain: %1: %2").arg(def.name, QString::fromUtf8(error.what())));
    }
    return button;
}

void frmMain::bindClicks(Operations &operations) {
    for (const ClickBinding &binding : kClickBindings) {
        QObject *source = control(QLatin1String(binding.control));
        const auto handler = [this, &operations, op = binding.operation] {
            if (op)
                operations.run(*op, RunRecord::Trigger::Button);
            else
                exitConsole();
        };
        if (auto *button = qobject_cast<vx::VxButton *>(source))
            connect(button, &vx::VxButton::Click, this, handler);
        else if (auto *push = qobject_cast<QPushButton *>(source))
            connect(push, &QPushButton::clicked, this, handler);
    }
    if (auto *undo = qobject_cast<vx::VxButton *>(control(QStringLiteral("cmdUndo"))))
        connect(undo, &vx::VxButton::Click, this, [this, &operations] { askUndo(operations); });
}

void frmMain::askUndo(Operations &operations) {
    const QString folder =
        settings_.backupFolder.isEmpty() ? QString() : UndoFiles::folderOf(settings_.backupFolder);
    const QString id = folder.isEmpty() ? QString() : UndoFiles::newestNotUndone(folder);
    if (id.isEmpty()) {
        notice(QStringLiteral("There is no run to undo."));
        return;
    }
    // Not blocking: the clock and the schedule go on while the question waits.
    auto *box = new QMessageBox(
        QMessageBox::Question, settings_.title,
        QStringLiteral("Undo the %1 of %2?\n\nThe rows it changed are put back as they were "
                       "before it; rows changed since then are left as they are.\n\n(undo "
                       "record %3)")
            .arg(UndoFiles::operationOf(id), generalDateText(UndoFiles::startOf(id).toLocalTime()),
                 id),
        QMessageBox::Yes | QMessageBox::No, this);
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [&operations, id](int answer) {
        if (answer == QMessageBox::Yes)
            operations.runUndo(id, RunRecord::Trigger::Button);
    });
    box->open();
}

void frmMain::setStatus(StatusLine line, const QString &text) {
    const QString name =
        line == StatusLine::Backup ? QStringLiteral("lblm") : QStringLiteral("lbli");
    if (auto *label = qobject_cast<QLabel *>(control(name))) {
        label->setText(text);
        label->setToolTip(text);
    }
}

void frmMain::message(const QString &text) {
    QMessageBox box(QMessageBox::NoIcon, settings_.title, text, QMessageBox::Ok, this);
    box.exec();
}

void frmMain::notice(const QString &text) {
    auto *box = new QMessageBox(QMessageBox::NoIcon, settings_.title, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void frmMain::progress(const QString &what, int done, int total) {
    if (done >= total) {
        delete progress_;
        progress_ = nullptr;
        return;
    }
    if (!progress_) {
        progress_ = new QProgressDialog(what, QString(), 0, total, this);
        progress_->setWindowTitle(settings_.title);
        progress_->setWindowModality(Qt::NonModal);
        progress_->setMinimumDuration(500);
    }
    progress_->setLabelText(QStringLiteral("%1: %2 of %3").arg(what).arg(done).arg(total));
    progress_->setMaximum(total);
    progress_->setValue(done);
}

void frmMain::progressStopped(const QString &) {
    delete progress_;
    progress_ = nullptr;
}

std::unique_ptr<ToolOutput> frmMain::toolOutput(const QString &title) {
    return ToolOutputWindow::open(title, this);
}

void frmMain::exitConsole() { close(); }

void frmMain::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    // The icon is read once the window has been painted: nothing in the window shows it, and
    // the window manager takes it whenever it comes.
    if (!iconPending_.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this, path = std::exchange(iconPending_, {})] {
                setWindowIcon(QIcon(readImage(path)));
            },
            Qt::QueuedConnection);
}

void frmMain::closeEvent(QCloseEvent *event) {
    // Every other open window goes first, then this one; with no window left the program ends.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            window->close();
    event->accept();
}

} // namespace sc
