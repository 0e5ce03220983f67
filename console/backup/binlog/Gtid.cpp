/*
 * Turns GTIDs and GTID states to and from their text form, and compares a state with another state
 * or with one transaction. Comparisons go by sequence number within a domain; the server part
 * never takes part in them.
 */
#include "backup/binlog/Gtid.h"

#include <QStringList>

namespace sc {

QString Gtid::text() const {
    return QStringLiteral("%1-%2-%3").arg(domain).arg(server).arg(sequence);
}

std::optional<Gtid> Gtid::parse(QStringView text) {
    const QList<QStringView> parts = text.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return std::nullopt;
    bool ok[3] = {};
    // The numbers are parsed before the digit check, but a GTID is returned only when that check
    // and every ok flag pass; a value too big for its type clears its flag, so 4294967296-1-1
    // gives nothing.
    const Gtid gtid{parts[0].toUInt(ok), parts[1].toUInt(ok + 1), parts[2].toULongLong(ok + 2)};
    // toUInt() takes a leading sign or blank; a GTID has digits only.
    for (QStringView part : parts)
        for (QChar c : part)
            if (!c.isDigit() || c.unicode() > 127)
                return std::nullopt;
    if (!ok[0] || !ok[1] || !ok[2])
        return std::nullopt;
    return gtid;
}

std::optional<GtidState> GtidState::parse(QStringView text) {
    GtidState state;
    if (text.trimmed().isEmpty())
        return state;
    for (QStringView part : text.split(QLatin1Char(','))) {
        const std::optional<Gtid> gtid = Gtid::parse(part.trimmed());
        // A domain named twice refuses the whole text, since advance would otherwise overwrite the
        // earlier GTID without notice.
        if (!gtid || state.last_.contains(gtid->domain))
            return std::nullopt;
        state.advance(*gtid);
    }
    return state;
}

bool GtidState::covers(const GtidState &other) const {
    for (const Gtid &theirs : other.last_) {
        const auto mine = last_.find(theirs.domain);
        // A domain this state lacks counts as not covered: 0-1-12 covers 0-1-10 but not
        // 0-1-10,1-2-5.
        if (mine == last_.end() || mine->sequence < theirs.sequence)
            return false;
    }
    return true;
}

bool GtidState::precedes(const Gtid &gtid) const {
    const auto mine = last_.find(gtid.domain);
    // A domain this state has never seen comes before any transaction in it.
    return mine == last_.end() || mine->sequence < gtid.sequence;
}

QString GtidState::text() const {
    QStringList parts;
    // QMap iterates by domain, so the text lists domains in ascending order, whatever order parse
    // read them in.
    for (const Gtid &gtid : last_)
        parts.append(gtid.text());
    return parts.join(QLatin1Char(','));
}

} // namespace sc
