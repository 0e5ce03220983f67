// Start-up to the first painted window, and resident memory at rest, of the console window
// beside a minimal Qt Widgets program with one label, measured in the same run.
//
// The benchmark starts this same program again as a probe ("--probe console|label"): the probe
// builds its window, shows it, and on its first paint prints the time since the process
// started; after a second at rest it prints its resident memory and exits.
#include "app/MaintenanceOperations.h"
#include "core/Settings.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

namespace {

QString selfPath;

double msSinceProcessStart() {
    // Process start time from /proc, in clock ticks since boot, against CLOCK_BOOTTIME.
    QFile stat(QStringLiteral("/proc/self/stat"));
    stat.open(QIODevice::ReadOnly);
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (now.tv_sec + now.tv_nsec / 1e9) * 1000.0 - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            QTimer::singleShot(0, [] {
                std::printf("painted %.3f\n", msSinceProcessStart());
                std::fflush(stdout);
                QTimer::singleShot(1000, [] {
                    std::printf("rss %ld\n", residentKb());
                    QApplication::quit();
                });
            });
        }
        return QObject::eventFilter(watched, event);
    }
    bool seen = false;
};

int probe(int argc, char **argv, const QByteArray &kind) {
    QApplication app(argc, argv);
    FirstPaint firstPaint;
    sc::Settings settings = sc::Settings::load({});
    sc::MaintenanceOperations operations(settings);
    std::unique_ptr<QWidget> window;
    if (kind == "console")
        window =
            std::make_unique<sc::frmMain>(sc::frmMain::shippedDefinition(), settings, operations,
                                          [] { return QDateTime::currentDateTime(); });
    else
        window = std::make_unique<QLabel>(QStringLiteral("label"));
    window->installEventFilter(&firstPaint);
    window->show();
    return app.exec();
}

struct ProbeResult {
    double paintedMs = 0;
    double rssKb = 0;
};

ProbeResult runProbe(const char *kind) {
    QProcess process;
    process.start(selfPath, {QStringLiteral("--probe"), QLatin1String(kind)});
    process.waitForFinished(30000);
    ProbeResult result;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("painted "))
            result.paintedMs = line.mid(8).toDouble();
        else if (line.startsWith("rss "))
            result.rssKb = line.mid(4).toDouble();
    }
    return result;
}

void BM_StartupToFirstPaint(benchmark::State &state) {
    double console = 0, label = 0, consoleRss = 0, labelRss = 0;
    int runs = 0;
    for (auto _ : state) {
        const ProbeResult c = runProbe("console");
        const ProbeResult l = runProbe("label");
        console += c.paintedMs;
        label += l.paintedMs;
        consoleRss += c.rssKb;
        labelRss += l.rssKb;
        ++runs;
    }
    state.counters["console_ms"] = console / runs;
    state.counters["label_ms"] = label / runs;
    state.counters["startup_ratio"] = console / label;
    state.counters["console_rss_kb"] = consoleRss / runs;
    state.counters["label_rss_kb"] = labelRss / runs;
    state.counters["rss_ratio"] = consoleRss / labelRss;
}
BENCHMARK(BM_StartupToFirstPaint)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && QByteArray(argv[1]) == "--probe")
        return probe(argc, argv, argv[2]);
    selfPath = QString::fromLocal8Bit(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
