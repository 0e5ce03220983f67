/*
 * Proves the binary-log archive by replaying it onto an older backup and comparing the result with
 * a newer one, as a chain of asynchronous steps. start() picks the previous good backup, checks
 * that the archive leads from it to at least the newer backup's GTID state, collects the files to
 * replay, and starts load_. Load success triggers replay(), replay success triggers compare(), and
 * compare() runs CHECKSUM TABLE through a ToolRun. Any failure, and the final verdict, goes to
 * end(), which logs and emits the JSON result; a skipped check emits an empty object instead.
 * stop() asks all three workers to stop.
 */
#include "backup/binlog/ArchiveDrill.h"

#include "backup/binlog/ArchiveChain.h"
#include "backup/binlog/BinlogArchiver.h"
#include "backup/folder/BackupFiles.h"
#include "backup/folder/StoredBackups.h"
#include "backup/tool/SqlIdentifier.h"
#include "backup/tool/ToolRun.h"
#include "core/Log.h"
#include "core/Settings.h"

#include <QDir>

namespace sc {

namespace {

// Where the previous backup goes on the throwaway server.
const QString kCheckDatabase = QStringLiteral("pitr_check");

// The newest backup before newer whose drill passed, with a GTID state.
std::optional<Manifest> previousGood(const QString &folder, const Manifest &newer) {
    // Each backup is judged by its own manifest, and unreadable manifests are skipped. A candidate
    // needs an earlier start, a passed drill, a binary-log file and a parsable GTID state; the
    // latest start among the candidates wins.
    std::optional<Manifest> found;
    for (const QString &name : BackupFiles::backupsIn(folder)) {
        QString error;
        const std::optional<Manifest> m = manifestOf(folder, name, &error);
        if (m && m->file != newer.file && m->started < newer.started && m->drillPassed() &&
            m->binaryLog && !m->binaryLog->file.isEmpty() && GtidState::parse(m->binaryLog->gtid) &&
            (!found || m->started > found->started))
            found = m;
    }
    return found;
}

// The state of newer in the domains that moved since older: what the replay stops at.
GtidState movedSince(const GtidState &older, const GtidState &newer) {
    // Only the newer backup's GTIDs for which older.precedes() holds are kept. An empty result
    // lets replay() go straight to compare().
    GtidState moved;
    for (const Gtid &gtid : newer.domains())
        if (older.precedes(gtid))
            moved.advance(gtid);
    return moved;
}

} // namespace

ArchiveDrill::ArchiveDrill(const Settings &settings, QObject *parent)
    : QObject(parent), settings_(settings), replay_(settings) {
    // The constructor wires the step chain once. A successful load leads to the replay and a
    // successful replay to the comparison; any failure goes to end(false) with the failed step
    // named.
    connect(&load_, &RestoreLoad::finished, this, [this](bool ok, const QString &reason) {
        if (ok)
            replay();
        else
            end(false,
                QStringLiteral("the previous backup %1 did not load: %2").arg(older_.file, reason));
    });
    connect(&replay_, &ArchiveReplay::finished, this, [this](const QString &failure) {
        if (failure.isEmpty())
            compare();
        else
            end(false, QStringLiteral("the replay of the archive failed: %1").arg(failure));
    });
}

void ArchiveDrill::start(const ClientTarget &server, const Manifest &newer) {
    server_ = server;
    newer_ = newer;
    const std::optional<Manifest> older = previousGood(settings_.backupFolder, newer);
    const QString folder = BinlogArchiver::folderOf(settings_);
    QString error;
    const std::optional<ArchiveChain> chain =
        older && newer.binaryLog ? ArchiveChain::read(folder, true, &error) : std::nullopt;
    const QStringList names = chain ? chain->fileNames() : QStringList();
    // Names compare as plain strings. An older backup whose file sorts before the archive's first
    // file has no archive to start from, which is a skip, not a failure.
    if (!chain || names.isEmpty() || older->binaryLog->file < names.first()) {
        Log::write(QStringLiteral("drill: no check of the binary-log archive: %1")
                       .arg(!older                       ? QStringLiteral("no previous good backup")
                            : !chain && !error.isEmpty() ? error
                                                         : QStringLiteral("the archive starts "
                                                                          "after the previous "
                                                                          "backup")));
        // The empty object is the nothing-to-check result. end() is not called, so no from field
        // is written.
        emit finished({});
        return;
    }
    older_ = *older;
    const GtidState newerState = *GtidState::parse(newer.binaryLog->gtid);
    // Gaps or damage from the older backup's file onward fail the check before anything is loaded.
    if (const QString gap = chain->gapAfter(*older_.binaryLog); !gap.isEmpty()) {
        end(false, gap);
        return;
    }
    // The chain must also reach the newer backup's state, or the replay could not arrive there.
    if (!chain->end().covers(newerState)) {
        end(false, QStringLiteral("the archive ends at %1, before the backup's %2")
                       .arg(chain->end().text(), newerState.text()));
        return;
    }
    files_.clear();
    // Collects the files from the older backup's file up to the newer one's, in string order.
    // Example: names b.1 to b.5, with the older backup in b.2 and the newer in b.4, give full
    // paths for b.2, b.3 and b.4.
    for (qsizetype i = names.indexOf(older_.binaryLog->file);
         i >= 0 && i < names.size() && names[i] <= newer.binaryLog->file; ++i)
        files_.append(QDir(folder).filePath(names[i]));
    // The older backup is loaded into kCheckDatabase, beside the newer backup's database on the
    // same server.
    load_.start(server_, settings_.tools.client, kCheckDatabase,
                QDir(settings_.backupFolder).filePath(older_.file));
}

void ArchiveDrill::replay() {
    const GtidState from = *GtidState::parse(older_.binaryLog->gtid);
    const GtidState stop = movedSince(from, *GtidState::parse(newer_.binaryLog->gtid));
    // Nothing moved between the two states, so there is nothing to replay and the loaded data
    // alone must already match.
    if (stop.isEmpty()) {
        compare();
        return;
    }
    // The replay runs from the older backup's full state and stops at the moved domains' positions
    // in the newer one.
    replay_.start({server_, kCheckDatabase, files_, from, stop});
}

void ArchiveDrill::compare() {
    QStringList tables;
    // Each table contributes two names in a fixed order, newer database first and check database
    // second, so the output lines come in pairs.
    for (const QString &table : newer_.tables)
        tables << quotedIdentifier(newer_.database) + QLatin1Char('.') + quotedIdentifier(table)
               << quotedIdentifier(kCheckDatabase) + QLatin1Char('.') + quotedIdentifier(table);
    // A backup with no tables passes without running a query.
    if (tables.isEmpty()) {
        end(true, {});
        return;
    }
    query(QStringLiteral("CHECKSUM TABLE ") + tables.join(QStringLiteral(", ")),
          [this](const QByteArray &output) {
              const QStringList lines = QString::fromUtf8(output.trimmed()).split('\n');
              QStringList differ;
              // Lines compare from the first tab on, i.e. the checksum column, because the first
              // column names two different databases. Pair i/2 maps back to the table's index.
              for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
                  if (lines[i].section('\t', 1) != lines[i + 1].section('\t', 1))
                      differ.append(newer_.tables.value(i / 2));
              // The line count is judged first, so a count mismatch is reported in place of any
              // differences found.
              if (lines.size() != 2 * newer_.tables.size())
                  end(false, QStringLiteral("CHECKSUM TABLE gave %1 lines for %2 tables")
                                 .arg(lines.size())
                                 .arg(newer_.tables.size()));
              else if (!differ.isEmpty())
                  end(false, QStringLiteral("%1 and the archive do not give %2: these tables "
                                            "differ: %3")
                                 .arg(older_.file, newer_.file, differ.join(QStringLiteral(", "))));
              else
                  end(true, {});
          });
}

void ArchiveDrill::query(const QString &sql, std::function<void(const QByteArray &)> then) {
    // These flags make the client print tab-separated rows without a header row, which the pairing
    // in compare() depends on.
    tool_ = new ToolRun(server_, settings_.tools.client,
                        {QStringLiteral("--batch"), QStringLiteral("--skip-column-names"),
                         QStringLiteral("--execute=") + sql},
                        this);
    connect(tool_, &ToolRun::ended, this,
            [this, then = std::move(then)](const ToolRun::Outcome &outcome) {
                // deleteLater is used rather than delete because this runs inside the ToolRun's
                // own signal. Because tool_ is a QPointer, stop() sees null once the object is
                // gone.
                tool_->deleteLater();
                if (outcome.succeeded())
                    then(outcome.output);
                else
                    end(false, QStringLiteral("CHECKSUM TABLE failed: %1").arg(outcome.reason()));
            });
    tool_->start();
}

void ArchiveDrill::stop() {
    // All three workers are stopped regardless of which step is running. tool_ is checked first
    // because it exists only during the comparison.
    load_.stop();
    replay_.stop(QStringLiteral("stopped before its end"));
    if (tool_)
        tool_->stop(QStringLiteral("stopped before its end"));
}

void ArchiveDrill::end(bool ok, const QString &reason) {
    // The result holds the verdict, the local time with milliseconds and the older backup's file.
    // reason is added only on failure.
    QJsonObject result{
        {QStringLiteral("result"), ok},
        {QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
        {QStringLiteral("from"), older_.file}};
    if (!ok)
        result.insert(QStringLiteral("reason"), reason);
    Log::write(
        ok ? QStringLiteral("drill: %1 and the archive give %2: the archive is complete")
                 .arg(older_.file, newer_.file)
           : QStringLiteral("drill: the check of the binary-log archive failed: %1").arg(reason));
    emit finished(result);
}

} // namespace sc
