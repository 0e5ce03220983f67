// Start-up to the first painted window, and resident memory at rest, of the console window
// beside a minimal Qt Widgets program with one label, measured in the same run.
//
// The benchmark starts this same program again as a probe ("--probe console|label START
// paint|rest"), START being the monotonic clock in nanoseconds just before the start: the probe
// builds its window, shows it, and on its first paint prints the time since START and the
// processor time it has used; it then exits, or with "rest" prints its resident memory after a
// second at rest and exits. Every tenth start of each probe rests. The figures are medians over
// the starts: on a shared machine a start now and then waits for a processor, and the medians
// of a few dozen starts still move by a tenth from run to run.
#include "Median.h"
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

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

QString selfPath;

std::int64_t nanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

std::int64_t monotonicNs() { return nanoseconds(CLOCK_MONOTONIC); }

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
    FirstPaint(std::int64_t startNs, bool rest) : startNs(startNs), rest(rest) {}

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            const double paintedMs = static_cast<double>(monotonicNs() - startNs) / 1e6;
            const double cpuMs = static_cast<double>(nanoseconds(CLOCK_PROCESS_CPUTIME_ID)) / 1e6;
            QTimer::singleShot(0, [this, paintedMs, cpuMs] {
                std::printf("painted %.3f\ncpu %.3f\n", paintedMs, cpuMs);
                std::fflush(stdout);
                if (!rest) {
                    QApplication::quit();
                    return;
                }
                QTimer::singleShot(1000, [] {
                    std::printf("rss %ld\n", residentKb());
                    QApplication::quit();
                });
            });
        }
        return QObject::eventFilter(watched, event);
    }
    std::int64_t startNs;
    bool rest; // stay a second after the first paint and report the resident memory
    bool seen = false;
};

int probe(int argc, char **argv, const QByteArray &kind, std::int64_t startNs, bool rest) {
    QApplication app(argc, argv);
    FirstPaint firstPaint(startNs, rest);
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
    double paintedMs = -1;
    double cpuMs = -1;
    double rssKb = -1;
    QString failure; // why the probe did not report all three figures
};

ProbeResult runProbe(const char *kind, bool rest) {
    QProcess process;
    process.start(selfPath,
                  {QStringLiteral("--probe"), QLatin1String(kind), QString::number(monotonicNs()),
                   rest ? QStringLiteral("rest") : QStringLiteral("paint")});
    const bool ended = process.waitForFinished(30000);
    ProbeResult result;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("painted "))
            result.paintedMs = line.mid(8).toDouble();
        else if (line.startsWith("cpu "))
            result.cpuMs = line.mid(4).toDouble();
        else if (line.startsWith("rss "))
            result.rssKb = line.mid(4).toDouble();
    }
    if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        result.paintedMs < 0 || result.cpuMs < 0 || (rest && result.rssKb <= 0))
        result.failure =
            QStringLiteral("the %1 probe %2 (painted %3, cpu %4, rss %5): %6")
                .arg(QLatin1String(kind), !ended ? QStringLiteral("did not end in 30 s")
                                                 : QStringLiteral("ended with %1, status %2")
                                                       .arg(process.exitCode())
                                                       .arg(process.exitStatus()))
                .arg(result.paintedMs)
                .arg(result.cpuMs)
                .arg(result.rssKb)
                .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    return result;
}

void BM_StartupToFirstPaint(benchmark::State &state) {
    std::vector<ProbeResult> console, label;
    int start = 0;
    for (auto _ : state) {
        const bool rest = start++ % 10 == 0;
        for (auto [kind, runs] : {std::pair{"console", &console}, {"label", &label}}) {
            runs->push_back(runProbe(kind, rest));
            if (!runs->back().failure.isEmpty()) {
                state.SkipWithError(runs->back().failure.toLocal8Bit().constData());
                return;
            }
        }
    }
    const auto medianOf = [](const std::vector<ProbeResult> &runs, double ProbeResult::*field) {
        std::vector<double> values;
        for (const ProbeResult &run : runs)
            if (run.*field >= 0) // only the starts that rested report their memory
                values.push_back(run.*field);
        return median(values);
    };
    const struct {
        const char *name;
        double ProbeResult::*field;
    } figures[] = {{"ms", &ProbeResult::paintedMs},
                   {"cpu_ms", &ProbeResult::cpuMs},
                   {"rss_kb", &ProbeResult::rssKb}};
    for (const auto &figure : figures) {
        const double ours = medianOf(console, figure.field);
        const double theirs = medianOf(label, figure.field);
        state.counters[std::string("console_") + figure.name] = ours;
        state.counters[std::string("label_") + figure.name] = theirs;
        state.counters[std::string(figure.name) + "_ratio"] = ours / theirs;
    }
}
BENCHMARK(BM_StartupToFirstPaint)->Iterations(151)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && QByteArray(argv[1]) == "--probe")
        return probe(argc, argv, argv[2], QByteArray(argv[3]).toLongLong(),
                     QByteArray(argv[4]) == "rest");
    selfPath = QString::fromLocal8Bit(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
