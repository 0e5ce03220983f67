#include "core/ProcessStart.h"

#include <QFile>
#include <ctime>
#include <unistd.h>

namespace sc {

QByteArray processStartTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // The fields after the command's name, which is in parentheses and may hold spaces.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    constexpr int kStartField = 22 - 3;
    return fields.size() > kStartField ? fields[kStartField] : QByteArray();
}

QDateTime processStartTime() {
    const QByteArray ticks = processStartTicks(::getpid());
    timespec realtime{};
    timespec sinceBoot{};
    if (ticks.isEmpty() || ::clock_gettime(CLOCK_REALTIME, &realtime) != 0 ||
        ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
        return {};
    // The moment of boot to the millisecond (/proc/stat's btime is whole seconds, rounded
    // down): the start ticks count from it, on the same clock, suspends included.
    const auto msecs = [](const timespec &t) {
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    const qint64 bootTime = msecs(realtime) - msecs(sinceBoot);
    return QDateTime::fromMSecsSinceEpoch(bootTime +
                                          ticks.toLongLong() * 1000 / ::sysconf(_SC_CLK_TCK));
}

} // namespace sc
