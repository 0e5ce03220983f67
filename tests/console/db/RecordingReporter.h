#pragma once

#include "core/Reporter.h"

#include <QCoreApplication>
#include <QThread>
#include <string>
#include <tuple>
#include <vector>

namespace sc::test {

// Keeps what an operation reported, and whether every report came on the GUI thread (the
// window's reporter is a widget and may be used there only).
struct RecordingReporter : Reporter {
    using Progress = std::tuple<std::string, int, int>;

    void setStatus(StatusLine, const QString &text) override { record(statuses, text); }
    void message(const QString &text) override { record(messages, text); }
    void notice(const QString &text) override { record(notices, text); }
    void progress(const QString &what, int done, int total) override {
        checkThread();
        progressReports.emplace_back(what.toStdString(), done, total);
    }
    void progressStopped(const QString &what) override { record(stoppedProgress, what); }

    std::vector<std::string> statuses, messages, notices;
    std::vector<Progress> progressReports;
    std::vector<std::string> stoppedProgress;
    bool allOnGuiThread = true;

private:
    void record(std::vector<std::string> &list, const QString &text) {
        checkThread();
        list.push_back(text.toStdString());
    }
    void checkThread() {
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
    }
};

} // namespace sc::test
