#pragma once

#include <QMap>
#include <QString>
#include <optional>

namespace sc {

// A MariaDB global transaction id, domain-server-sequence.
struct Gtid {
    quint32 domain = 0;
    quint32 server = 0;
    quint64 sequence = 0;

    QString text() const;
    // "0-1-12"; nothing when text is not one.
    static std::optional<Gtid> parse(QStringView text);
    bool operator==(const Gtid &) const = default;
};

// A GTID state, as @@gtid_binlog_pos and a backup's manifest give it: the last transaction of
// each replication domain.
class GtidState {
public:
    // "0-1-12,1-2-5" (empty: no transaction yet); nothing when text is not one, or names a
    // domain twice.
    static std::optional<GtidState> parse(QStringView text);

    // A transaction written after the state.
    void advance(const Gtid &gtid) { last_[gtid.domain] = gtid; }
    // Whether every transaction of other is in this state: in each of other's domains this
    // state is at the same transaction or further.
    bool covers(const GtidState &other) const;
    // Whether the transaction came after this state in its domain.
    bool precedes(const Gtid &gtid) const;
    bool isEmpty() const { return last_.isEmpty(); }
    const QMap<quint32, Gtid> &domains() const { return last_; }
    QString text() const;
    bool operator==(const GtidState &) const = default;

private:
    QMap<quint32, Gtid> last_;
};

} // namespace sc
