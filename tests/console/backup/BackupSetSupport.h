#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace sc::test {

// A backup of the given content in folder, named after its moment, with a manifest as the
// console writes it; with a wrong SHA-256 in the manifest unless manifestMatches. Returns the
// backup's name.
QString writeBackup(const QString &folder, const QDateTime &at, const QByteArray &content,
                    bool manifestMatches = true);

// Gives the backup in folder an accounts file with content, listed in its manifest.
void addAccounts(const QString &folder, const QString &backup, const QByteArray &content);

// Replaces the first line from the middle of the dump file on that starts with start by a
// statement on a table that does not exist; the line's number (from 1), or 0 when none starts
// so. Returns the new content too, when wanted.
qsizetype breakStatementInMiddle(const QString &file, const QByteArray &start,
                                 QByteArray *content = nullptr);

// Any file, with its content.
void writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);

} // namespace sc::test
