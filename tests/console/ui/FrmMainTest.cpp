/*
 * Checks the main console window built from the shipped definition: the size, colour, title and
 * font of the window, the geometry, text and fonts of its labels and buttons, its two one-second
 * timers, where status and progress text goes, exit, tab order, the names assistive tools read and
 * the undo confirmation. The fixture builds frmMain with default Settings, a RecordingOperations
 * object whose runs, triggers and undone lists record what the window started, and a clock lambda
 * that returns the fixture's now. Tests therefore set the time and fire Timer2 directly instead of
 * waiting. A second fixture turns showMaintenance on to show the controls hidden by default, and
 * the undo test builds its own window over a temporary backup folder.
 */
#include "ui/frmMain.h"
#include "VxButton.h"

#include "console/core/RecordingOperations.h"
#include "core/GeneralDate.h"
#include "core/Settings.h"
#include "core/UndoFiles.h"
#include "support/TestSupport.h"
#include <QPushButton>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace sc {
namespace {

// Expected state of one label in the definition: geometry in window pixels, whether it shows once
// the window is shown, its text, its font family and its point size.
struct ControlCase {
    const char *name;
    QRect pixels;
    bool visible;
    const char *caption;
    const char *family;
    double points;
};

// window is declared last because its constructor is handed settings, operations and a lambda
// reading now, and members are built in declaration order, so those exist first.
class FrmMainTest : public ::testing::Test {
protected:
    Settings settings;
    test::RecordingOperations operations;
    // What the window's clock returns; a test reassigns it before calling tick().
    QDateTime now = QDateTime(QDate(2026, 12, 12), QTime(18, 4, 0));
    // The lambda captures this and reads now on every call, so a later assignment to now is what
    // the next tick sees.
    frmMain window{frmMain::shippedDefinition(), settings, operations, [this] { return now; }};

    // Null when the definition has no control of that name or the control is not a QLabel, because
    // qobject_cast yields null for other types.
    QLabel *label(const char *name) {
        return qobject_cast<QLabel *>(window.control(QLatin1String(name)));
    }
    // Emits Timer2's timeout with a direct connection, so the window's handler runs before tick()
    // returns with no event loop and no one-second wait. A failed ASSERT here only returns from
    // tick(), not from the calling test.
    void tick() {
        auto *timer2 = qobject_cast<QTimer *>(window.control(QStringLiteral("Timer2")));
        ASSERT_NE(timer2, nullptr);
        QMetaObject::invokeMethod(timer2, "timeout", Qt::DirectConnection);
    }
};

TEST_F(FrmMainTest, WindowIsFixedWhiteAndTitled) {
    window.show();
    EXPECT_EQ(window.size(), QSize(370, 519));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Server Management"));
    EXPECT_EQ(window.font().family(), QStringLiteral("Century Gothic"));
    EXPECT_DOUBLE_EQ(window.font().pointSizeF(), 11.25);
}

TEST_F(FrmMainTest, ControlsFollowTheDefinition) {
    const ControlCase cases[] = {
        {"lbli", {116, 312, 105, 17}, false, "SERVER INITIALISE", "Century Gothic", 9.75},
        {"lblm", {112, 368, 101, 17}, false, "SERVER BACKUP", "Century Gothic", 9.75},
        {"LBLTIME", {0, 0, 329, 57}, true, "7", "Century Gothic", 36},
        {"s", {25, 168, 267, 30}, true, "SERVER MANAGEMENT", "Century Gothic", 18},
    };
    // isVisible() is false for every child until its window is shown, so the window must be shown
    // before the visible flags in the table can read true.
    window.show();
    for (const ControlCase &c : cases) {
        // Tags any failure below with the label's name, since the loop body is shared by all the
        // cases.
        SCOPED_TRACE(c.name);
        QLabel *l = label(c.name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->geometry(), c.pixels);
        EXPECT_EQ(l->isVisible(), c.visible);
        EXPECT_EQ(l->text(), QLatin1String(c.caption));
        EXPECT_EQ(l->font().family(), QLatin1String(c.family));
        EXPECT_DOUBLE_EQ(l->font().pointSizeF(), c.points);
        // Only the horizontal-centre bit is tested, because alignment() may also carry vertical
        // flags.
        EXPECT_TRUE(l->alignment() & Qt::AlignHCenter);
    }
    // The picture is a QLabel holding a pixmap. Its pixel at (86, 43) is the centre of 172 by 87,
    // with both halves rounded down.
    QLabel *picture = label("ImgComp");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), QRect(80, 80, 172, 87));
    EXPECT_EQ(picture->pixmap().size(), QSize(172, 87));
    EXPECT_EQ(picture->pixmap().toImage().pixel(86, 43), qRgb(0x4f, 0x8f, 0xcf));
}

TEST_F(FrmMainTest, TheIconIsReadOnceTheWindowHasBeenPainted) {
    window.show();
    // Right after show() the icon is still null; it is set only after the window is exposed.
    EXPECT_TRUE(window.windowIcon().isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Polls until the icon appears, up to qWaitFor's default timeout.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window.windowIcon().isNull(); }));
    // The icon holds exactly one size.
    EXPECT_EQ(window.windowIcon().availableSizes(), QList<QSize>{QSize(213, 214)});
}

// The window is never shown here, so both timers must already be running once it is constructed.
TEST_F(FrmMainTest, TimersRunEverySecond) {
    for (const char *name : {"Timer1", "Timer2"}) {
        auto *timer = qobject_cast<QTimer *>(window.control(QLatin1String(name)));
        ASSERT_NE(timer, nullptr) << name;
        EXPECT_TRUE(timer->isActive()) << name;
        EXPECT_EQ(timer->interval(), 1000) << name;
    }
}

// Time is shown in 24-hour form with leading zeros. Across the two ticks, exactly one operation,
// Repair, is recorded.
TEST_F(FrmMainTest, TickShowsTheTimeAndStartsWhatIsDue) {
    now = QDateTime(QDate(2026, 12, 12), QTime(8, 15, 0));
    tick();
    EXPECT_EQ(label("LBLTIME")->text(), QStringLiteral("08:15:00"));
    now = QDateTime(QDate(2026, 12, 12), QTime(20, 15, 0));
    tick();
    EXPECT_EQ(label("LBLTIME")->text(), QStringLiteral("20:15:00"));
    EXPECT_EQ(operations.runs, QList<Operation>{Operation::Repair});
}

// Backup status goes to lblm and Repair status goes to lbli, the same labels the maintenance
// setting shows.
TEST_F(FrmMainTest, StatusLinesGoToTheirLabels) {
    window.setStatus(StatusLine::Backup, QStringLiteral("backup text"));
    window.setStatus(StatusLine::Repair, QStringLiteral("repair text"));
    EXPECT_EQ(label("lblm")->text(), QStringLiteral("backup text"));
    EXPECT_EQ(label("lbli")->text(), QStringLiteral("repair text"));
}

// The first progress call creates a dialog labelled "title: value of maximum". Both
// progressStopped and a value equal to the maximum (10 of 10) take it off the window. A later
// progress call opens a new one.
TEST_F(FrmMainTest, TheProgressDialogGoesAtTheEndAndAtAStopWithoutReadingAsDone) {
    const auto dialog = [&] { return window.findChild<QProgressDialog *>(); };
    window.progress(QStringLiteral("Lab appointment restore"), 3, 10);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->labelText(), QStringLiteral("Lab appointment restore: 3 of 10"));
    EXPECT_EQ(dialog()->value(), 3);
    window.progressStopped(QStringLiteral("Lab appointment restore"));
    // findChild returning null means the dialog is no longer a child of the window, with no event
    // processing in between.
    EXPECT_EQ(dialog(), nullptr);
    window.progress(QStringLiteral("Lab appointment restore"), 4, 10);
    ASSERT_NE(dialog(), nullptr);
    window.progress(QStringLiteral("Lab appointment restore"), 10, 10);
    EXPECT_EQ(dialog(), nullptr);
}

// other is a separate top-level widget; exitConsole must hide it as well as the window.
TEST_F(FrmMainTest, ExitClosesEveryOtherWindowThenItself) {
    QWidget other;
    window.show();
    other.show();
    window.exitConsole();
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(window.isVisible());
}

// Expected state of one VxButton: geometry, caption and whether it shows without the maintenance
// setting.
struct ButtonCase {
    const char *name;
    QRect pixels;
    const char *caption;
    bool visible;
};

// Also used by the assistive-tools test, which requires the window to hold exactly this many
// VxButtons.
const ButtonCase kButtons[] = {
    {"Commandb", {80, 336, 161, 33}, "Create Backup", false},
    {"cmdexit", {80, 448, 161, 33}, "Exit", true},
    {"cmdRepair", {80, 272, 161, 33}, "Initialise Server", false},
    {"cmdConfig", {80, 480, 161, 33}, "Config", false},
    {"cmdReLab", {80, 416, 161, 33}, "Restore Lab", false},
    {"cmdUndo", {248, 416, 112, 33}, "Undo last", false},
};

// Every VxButton shares one style, back colour, mask flag and font. Only geometry, caption and
// visibility differ from button to button.
TEST_F(FrmMainTest, ButtonsAreLoadedFromTheirSavedProperties) {
    window.show();
    for (const ButtonCase &c : kButtons) {
        SCOPED_TRACE(c.name);
        auto *button = qobject_cast<vx::VxButton *>(window.control(QLatin1String(c.name)));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), c.pixels);
        EXPECT_EQ(button->Caption(), QLatin1String(c.caption));
        EXPECT_EQ(button->isVisible(), c.visible);
        EXPECT_EQ(button->ButtonStyle(), 7);
        EXPECT_EQ(button->BackColor(), 0xFFD1AD);
        EXPECT_TRUE(button->UseMaskColor());
        EXPECT_EQ(button->Font().family(), QStringLiteral("Tahoma"));
        EXPECT_DOUBLE_EQ(button->Font().pointSizeF(), 8.25);
        // What the bag does not hold keeps the loading defaults.
        EXPECT_FALSE(button->ShowFocusRect());
        EXPECT_EQ(button->CaptionAlign(), 1);
    }
    // Command1 is a plain QPushButton rather than a VxButton. It is hidden and takes the window's
    // font.
    auto *command1 = qobject_cast<QPushButton *>(window.control(QStringLiteral("Command1")));
    ASSERT_NE(command1, nullptr);
    EXPECT_EQ(command1->geometry(), QRect(528, 24, 65, 25));
    EXPECT_EQ(command1->text(), QStringLiteral("Command1"));
    EXPECT_FALSE(command1->isVisible());
    EXPECT_EQ(command1->font().family(), QStringLiteral("Century Gothic"));
}

// Walks the focus chain from cmdexit and keeps only buttons, so labels in the chain are skipped.
// The chain is circular, so the walk stops after twenty steps or seven names.
TEST_F(FrmMainTest, TabOrderFollowsTheDefinition) {
    QStringList order;
    QWidget *w = qobject_cast<QWidget *>(window.control(QStringLiteral("cmdexit")));
    for (int i = 0; i < 20 && w && order.size() < 7; ++i, w = w->nextInFocusChain())
        if (qobject_cast<vx::VxButton *>(w) || qobject_cast<QPushButton *>(w))
            order.append(w->objectName());
    EXPECT_EQ(order, (QStringList{"cmdexit", "Commandb", "cmdRepair", "cmdConfig", "Command1",
                                  "cmdReLab", "cmdUndo"}));
}

// cmdexit and cmdUndo are left out here; they close the window and ask a question instead, and
// their own tests cover them.
TEST_F(FrmMainTest, EachButtonRunsItsOperation) {
    const std::pair<const char *, Operation> bindings[] = {
        {"Commandb", Operation::Backup},      {"cmdRepair", Operation::Repair},
        {"cmdConfig", Operation::StockReset}, {"Command1", Operation::CleanUp},
        {"cmdReLab", Operation::LabRestore},
    };
    for (const auto &[name, op] : bindings) {
        SCOPED_TRACE(name);
        // Both records are cleared for each button, so each check sees only the one click.
        operations.runs.clear();
        operations.triggers.clear();
        QObject *source = window.control(QLatin1String(name));
        // VxButton clicks are simulated by emitting its Click signal. Command1 is not a VxButton,
        // so the cast yields null and it is clicked as a QPushButton.
        if (auto *button = qobject_cast<vx::VxButton *>(source))
            emit button->Click();
        else
            qobject_cast<QPushButton *>(source)->click();
        EXPECT_EQ(operations.runs, QList<Operation>{op});
        EXPECT_EQ(operations.triggers, QList<RunRecord::Trigger>{RunRecord::Trigger::Button});
    }
}

// The exit button hides the window and starts no operation.
TEST_F(FrmMainTest, ExitButtonEndsTheConsole) {
    window.show();
    emit qobject_cast<vx::VxButton *>(window.control(QStringLiteral("cmdexit")))->Click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(operations.runs.isEmpty());
}

// What a screen reader finds walking the window: every button, hidden ones too, by the name it
// reads out.
TEST_F(FrmMainTest, EveryButtonReportsItsCaptionToAssistiveTools) {
    window.show();
    QMap<QString, QString> buttonNames;
    // std::function lets the lambda call itself for each child. The walk does not check
    // visibility, so hidden buttons are collected too, keyed by object name.
    const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            ASSERT_NE(child, nullptr);
            if (child->role() == QAccessible::Button)
                buttonNames.insert(child->object()->objectName(), child->text(QAccessible::Name));
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(&window));
    const auto vxButtons = window.findChildren<vx::VxButton *>();
    // Ties the table to the window: any VxButton not listed in kButtons makes the counts differ.
    ASSERT_EQ(vxButtons.size(), std::size(kButtons));
    for (const ButtonCase &c : kButtons)
        EXPECT_EQ(buttonNames.value(QLatin1String(c.name)), QLatin1String(c.caption)) << c.name;
    EXPECT_EQ(buttonNames.value(QStringLiteral("Command1")), QStringLiteral("Command1"));
}

// The window with its maintenance controls shown.
class FrmMainMaintenanceTest : public ::testing::Test {
protected:
    // A static helper lets the settings member be initialised in the class with showMaintenance
    // already on, before window is built from it.
    static Settings maintenance() {
        Settings s;
        s.showMaintenance = true;
        return s;
    }
    Settings settings = maintenance();
    test::RecordingOperations operations;
    frmMain window{frmMain::shippedDefinition(), settings, operations,
                   [] { return QDateTime::currentDateTime(); }};
    // Showing the window in SetUp makes isVisible() reflect the setting in every test of this
    // fixture.
    void SetUp() override { window.show(); }
};

TEST_F(FrmMainMaintenanceTest, SettingShowsTheHiddenControls) {
    for (const char *name :
         {"Commandb", "cmdRepair", "cmdConfig", "cmdReLab", "cmdUndo", "lbli", "lblm"})
        EXPECT_TRUE(qobject_cast<QWidget *>(window.control(QLatin1String(name)))->isVisible())
            << name;
}

// "Undo last" names the newest run not undone and undoes exactly that one, only when the
// answer is yes; without one it says so and runs nothing.
TEST(FrmMainUndo, AsksAboutTheNewestRunNotUndoneBeforeUndoingIt) {
    // The temporary folder and everything written into it are removed when the test ends.
    QTemporaryDir backups;
    Settings settings;
    settings.showMaintenance = true;
    settings.backupFolder = backups.path();
    test::RecordingOperations operations;
    frmMain window{frmMain::shippedDefinition(), settings, operations,
                   [] { return QDateTime::currentDateTime(); }};
    window.show();
    auto *undo = qobject_cast<vx::VxButton *>(window.control(QStringLiteral("cmdUndo")));
    ASSERT_NE(undo, nullptr);
    // Clicks Undo, then finds the message box as a child of the window. This works only because
    // Click returns before the box is answered. The requested button is clicked if the box has it;
    // otherwise the box is closed. The returned text is what the box asked.
    const auto answer = [&](QMessageBox::StandardButton button) {
        emit undo->Click();
        auto *box = window.findChild<QMessageBox *>();
        EXPECT_NE(box, nullptr);
        const QString text = box ? box->text() : QString();
        if (box && box->button(button))
            box->button(button)->click();
        else if (box)
            box->close();
        // Runs pending deferred deletions, so that a box removed with deleteLater is not found
        // again by the next findChild.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return text;
    };

    // No undo folder exists yet, so the window only reports that there is nothing to undo and
    // offers Ok.
    EXPECT_EQ(answer(QMessageBox::Ok), QStringLiteral("There is no run to undo."));
    EXPECT_TRUE(operations.runs.isEmpty());

    const QString folder = UndoFiles::folderOf(backups.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    // Three ids, one minute apart. The newest, lab-restore, also gets an undone marker, so the
    // newest run not yet undone is the stock-reset one.
    const QDateTime start(QDate(2026, 12, 13), QTime(9, 30, 5), QTimeZone::utc());
    const QString older = UndoFiles::idFor(start, QStringLiteral("cleanup"));
    const QString newer = UndoFiles::idFor(start.addSecs(60), QStringLiteral("stock-reset"));
    const QString undone = UndoFiles::idFor(start.addSecs(120), QStringLiteral("lab-restore"));
    // Only the file names matter; each file is created empty.
    for (const QString &name : {UndoFiles::recordName(older), UndoFiles::recordName(newer),
                                UndoFiles::recordName(undone), UndoFiles::undoneName(undone)}) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Answering No leaves the runs empty. The question names the kind of run, its start time in
    // local time in general-date form, and its id.
    const QString asked = answer(QMessageBox::No);
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Undo the stock-reset of %1?")
                                     .arg(generalDateText(start.addSecs(60).toLocalTime()))))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(newer));
    EXPECT_TRUE(operations.runs.isEmpty());

    // Answering Yes undoes exactly the stock-reset id, recorded as one Undo run triggered by the
    // button.
    answer(QMessageBox::Yes);
    EXPECT_EQ(operations.undone, QStringList{newer});
    EXPECT_EQ(operations.runs, QList<Operation>{Operation::Undo});
    EXPECT_EQ(operations.triggers, QList<RunRecord::Trigger>{RunRecord::Trigger::Button});
}

// A status line longer than its label wraps at word boundaries from the top, so the label
// shows the whole words of the first line, and its tooltip the whole text.
TEST_F(FrmMainMaintenanceTest, LongStatusLinesWrapAtWordsWithTheWholeTextAsTooltip) {
    const QString text = QStringLiteral("Back Up Ready Created ON 13/12/2026 18:04:05");
    for (const auto &[line, name] :
         {std::pair{StatusLine::Backup, "lblm"}, std::pair{StatusLine::Repair, "lbli"}}) {
        SCOPED_TRACE(name);
        window.setStatus(line, text);
        auto *label = qobject_cast<QLabel *>(window.control(QLatin1String(name)));
        EXPECT_EQ(label->toolTip(), text);

        // The words that fit the label's width make its first line.
        const QFontMetrics metrics(label->font());
        // Builds the longest run of whole words, from the start of the text, that fits the label's
        // content width, as word wrap would lay out its first line.
        QString first;
        for (const QString &word : text.split(' ')) {
            const QString longer = first.isEmpty() ? word : first + ' ' + word;
            if (metrics.horizontalAdvance(longer) > label->contentsRect().width())
                break;
            first = longer;
        }
        ASSERT_FALSE(first.isEmpty());
        // Fails when the whole text already fits, since the test needs some text past the first
        // line.
        ASSERT_LT(first.size(), text.size()) << "the text must be longer than the label";
        // A label like it on a white window of its own.
        const auto lookAlike = [&](const QString &shown, bool wrap) {
            QWidget parent;
            parent.setPalette(window.palette());
            parent.setAutoFillBackground(true);
            QLabel other(shown, &parent);
            other.setFont(label->font());
            other.setPalette(label->palette());
            other.setAlignment(label->alignment());
            other.setWordWrap(wrap);
            other.setFixedSize(label->size());
            return other.grab().toImage();
        };
        const QImage shown = label->grab().toImage();
        // The shown label looks like the wrapped first line alone, so the lines after it fall
        // outside the label.
        EXPECT_EQ(shown, lookAlike(first, true));
        EXPECT_NE(shown, lookAlike(text, false)) << "cut at the label's edge, not at a word";
    }
}

} // namespace
} // namespace sc
