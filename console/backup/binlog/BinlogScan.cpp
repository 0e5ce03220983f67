/*
 * Walks a binary log event by event after its magic number, reading each 19-byte header for time,
 * type and length, and summarizes what it finds. The summary holds the starting GTID state from
 * the first GTID-list event, the state after each GTID event, each transaction's offset and latest
 * time, the first and last nonzero event times, and whether the last event was a rotate or stop. A
 * trailing partial event ends the walk without error, and wholeBytes then marks where that event
 * began.
 */
#include "backup/binlog/BinlogScan.h"

#include <QFile>
#include <QtEndian>

namespace sc {

namespace {

constexpr char kMagic[] = "\xfe\x62\x69\x6e";
constexpr qsizetype kHeader = 19;
constexpr quint8 kStopEvent = 3;
constexpr quint8 kRotateEvent = 4;
constexpr quint8 kGtidEvent = 162;
constexpr quint8 kGtidListEvent = 163;
// The GTID list follows the format description and, at most, a checkpoint or two.
constexpr int kGtidListWithin = 4;
// Lengths above 1 GiB are treated as damage rather than read.
constexpr qsizetype kLargestEvent = qsizetype(1) << 30;

template <typename T> T readAt(const QByteArray &bytes, qsizetype at) {
    return qFromLittleEndian<T>(bytes.constData() + at);
}

// The state a GTID-list event gives; nothing when the event is shorter than its list says.
std::optional<GtidState> gtidList(const QByteArray &event) {
    if (event.size() < kHeader + 4)
        return std::nullopt;
    // Only the low 28 bits are the count. Each entry takes 16 bytes, two 32-bit values and one
    // 64-bit value, so a list of 3 needs 19 + 4 + 48 = 71 bytes.
    const quint32 count = readAt<quint32>(event, kHeader) & 0x0fffffff;
    if (event.size() < kHeader + 4 + qsizetype(count) * 16)
        return std::nullopt;
    GtidState state;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype at = kHeader + 4 + qsizetype(i) * 16;
        state.advance({readAt<quint32>(event, at), readAt<quint32>(event, at + 4),
                       readAt<quint64>(event, at + 8)});
    }
    return state;
}

} // namespace

std::optional<BinlogSummary> scanBinlog(QIODevice &in, QString *error) {
    if (in.read(4) != QByteArray(kMagic, 4)) {
        *error = QStringLiteral("not a binary-log file (no magic number)");
        return std::nullopt;
    }
    BinlogSummary summary;
    // wholeBytes counts the magic number and every whole event so far, so it is always the offset
    // of the next event.
    summary.wholeBytes = 4;
    bool listSeen = false;
    for (int index = 0;; ++index) {
        const QByteArray header = in.read(kHeader);
        if (header.size() < kHeader)
            break;
        const quint32 length = readAt<quint32>(header, 9);
        // A length shorter than a header cannot be a real event, so it is an error rather than a
        // cut-short tail.
        if (length < kHeader || length > kLargestEvent) {
            *error = QStringLiteral("an event at byte %1 gives the length %2")
                         .arg(summary.wholeBytes)
                         .arg(length);
            return std::nullopt;
        }
        // A damaged length would have the read allocate it whole.
        if (qint64(length) - kHeader > in.bytesAvailable())
            break;
        const QByteArray event = header + in.read(length - kHeader);
        if (event.size() < qsizetype(length))
            break;
        const quint8 type = quint8(header[4]);
        const qint64 time = readAt<quint32>(header, 0);
        // Only the first GTID list is used; any later one falls through to the last branch.
        if (type == kGtidListEvent && !listSeen) {
            const std::optional<GtidState> start = gtidList(event);
            if (!start) {
                *error =
                    QStringLiteral("the GTID list at byte %1 is cut short").arg(summary.wholeBytes);
                return std::nullopt;
            }
            summary.start = summary.end = *start;
            summary.hasGtidList = listSeen = true;
        } else if (type == kGtidEvent) {
            if (event.size() < kHeader + 12) {
                *error = QStringLiteral("the GTID event at byte %1 is cut short")
                             .arg(summary.wholeBytes);
                return std::nullopt;
            }
            // The GTID event holds its 64-bit number first and a 32-bit value at body offset 8;
            // the middle value comes from the header at byte 5.
            const Gtid gtid{readAt<quint32>(event, kHeader + 8), readAt<quint32>(header, 5),
                            readAt<quint64>(event, kHeader)};
            summary.end.advance(gtid);
            summary.transactions.append({gtid, summary.wholeBytes, time});
        } else if (!summary.transactions.isEmpty()) {
            // Events that follow a GTID event raise that transaction's time to the latest time
            // among its events.
            summary.transactions.last().time = std::max(summary.transactions.last().time, time);
        }
        // The GTID list must be one of the first five events (indexes 0 to 4); reaching index 4
        // without one is an error.
        if (!listSeen && index >= kGtidListWithin) {
            *error = QStringLiteral("no GTID list at the file's start");
            return std::nullopt;
        }
        if (time != 0) {
            // A zero time leaves both times untouched, and a firstTime of 0 means no time has been
            // seen yet.
            summary.firstTime = summary.firstTime ? summary.firstTime : time;
            summary.lastTime = std::max(summary.lastTime, time);
        }
        // closed reflects only the last whole event read.
        summary.closed = type == kRotateEvent || type == kStopEvent;
        summary.wholeBytes += length;
    }
    return summary;
}

std::optional<BinlogSummary> scanBinlogFile(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    std::optional<BinlogSummary> summary = scanBinlog(file, error);
    if (!summary)
        *error = QStringLiteral("%1: %2").arg(path, *error);
    return summary;
}

} // namespace sc
