#include "core/ProcessStart.h"

#include <QFile>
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
    QFile system(QStringLiteral("/proc/stat"));
    if (ticks.isEmpty() || !system.open(QIODevice::ReadOnly))
        return {};
    qint64 bootTime = -1;
    for (const QByteArray &line : system.readAll().split('\n'))
        if (line.startsWith("btime "))
            bootTime = line.mid(6).trimmed().toLongLong();
    if (bootTime < 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(bootTime * 1000 +
                                          ticks.toLongLong() * 1000 / ::sysconf(_SC_CLK_TCK));
}

} // namespace sc
