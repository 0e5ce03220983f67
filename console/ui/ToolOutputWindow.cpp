/*
 * Shows a tool's output in its own window and hands the caller a handle that feeds it.
 * ToolOutputWindow::open builds, shows and raises the window and returns a WindowOutput that holds
 * it only through a QPointer. Because the window deletes itself when closed, the pointer turns
 * null and the handle's later append and finish calls do nothing. finish closes the window only on
 * success, so a failed run keeps its output visible.
 */
#include "ui/ToolOutputWindow.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

namespace sc {

namespace {

class WindowOutput : public ToolOutput {
public:
    explicit WindowOutput(ToolOutputWindow *window) : window_(window) {}
    void append(const QString &text) override {
        if (window_)
            window_->appendOutput(text);
    }
    void finish(bool ok) override {
        if (window_ && ok)
            window_->close();
    }

private:
    // Goes null when the window is destroyed, which WA_DeleteOnClose makes happen on every close,
    // including the one finish triggers.
    QPointer<ToolOutputWindow> window_;
};

} // namespace

std::unique_ptr<ToolOutput> ToolOutputWindow::open(const QString &title, QWidget *owner) {
    auto *window = new ToolOutputWindow(title, owner);
    window->show();
    window->raise();
    window->activateWindow();
    return std::make_unique<WindowOutput>(window);
}

ToolOutputWindow::ToolOutputWindow(const QString &title, QWidget *owner)
    : QWidget(owner, Qt::Window), view_(new QPlainTextEdit(this)) {
    // Closing deletes the widget, so nothing may keep a raw pointer to it; the handle's QPointer
    // relies on this.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    view_->setReadOnly(true);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(720, 420);
}

void ToolOutputWindow::appendOutput(const QString &text) {
    // The tool's report comes in pieces that need not end at a line break. The view follows
    // the end unless the operator scrolled away from it.
    QScrollBar *bar = view_->verticalScrollBar();
    // Read before inserting, because the insert raises the maximum and the check would then always
    // fail.
    const bool atEnd = bar->value() == bar->maximum();
    // A cursor at the end adds the piece with no line break of its own, where appendPlainText
    // would start a new paragraph for each piece.
    QTextCursor end(view_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    if (atEnd)
        bar->setValue(bar->maximum());
}

QString ToolOutputWindow::text() const { return view_->toPlainText(); }

} // namespace sc
