#pragma once

#include "core/Reporter.h"

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace sc::test {

// A reporter that keeps everything it is told, and whether every report came on the GUI
// thread (the window's reporter is a widget and may be used there only).
class RecordingReporter : public Reporter {
public:
    using Progress = std::tuple<std::string, int, int>;

    // What one tool showed in its output place.
    struct Output {
        QString title;
        QString text;
        int finished = 0; // times finish() was called
        bool ok = false;
    };

    QMap<StatusLine, QString> status;
    QStringList messages;
    QStringList notices;
    std::vector<Progress> progressReports;
    QStringList stoppedProgress; // what progressStopped() was told
    QList<std::shared_ptr<Output>> outputs;
    bool allOnGuiThread = true;

    void setStatus(StatusLine line, const QString &text) override {
        checkThread();
        status[line] = text;
    }
    void message(const QString &text) override {
        checkThread();
        messages.append(text);
    }
    void notice(const QString &text) override {
        checkThread();
        notices.append(text);
    }
    void progress(const QString &what, int done, int total) override {
        checkThread();
        progressReports.emplace_back(what.toStdString(), done, total);
    }
    void progressStopped(const QString &what) override {
        checkThread();
        stoppedProgress.append(what);
    }
    std::unique_ptr<ToolOutput> toolOutput(const QString &title) override {
        struct Recorder : ToolOutput {
            std::shared_ptr<Output> output = std::make_shared<Output>();
            void append(const QString &text) override { output->text += text; }
            void finish(bool ok) override {
                ++output->finished;
                output->ok = ok;
            }
        };
        auto recorder = std::make_unique<Recorder>();
        recorder->output->title = title;
        outputs.append(recorder->output);
        return recorder;
    }

private:
    void checkThread() {
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
    }
};

} // namespace sc::test
