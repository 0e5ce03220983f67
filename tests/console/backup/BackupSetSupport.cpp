/*
 * Test helpers that build backup folders on disk. They write dump files with manifests whose
 * checksum matches or deliberately does not, attach an accounts file to an existing manifest, and
 * swap one statement of a dump for one that fails. addAccounts reads back a manifest that
 * writeBackup must already have written, then replaces it.
 */
#include "console/backup/BackupSetSupport.h"

#include "backup/folder/BackupFiles.h"
#include "backup/folder/BackupStamp.h"
#include "backup/folder/Manifest.h"
#include "backup/folder/StoredBackups.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace sc::test {

void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    // A failed ASSERT returns from this helper only and marks the test failed; the caller keeps
    // running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

qsizetype breakStatementInMiddle(const QString &file, const QByteArray &start,
                                 QByteArray *content) {
    QList<QByteArray> lines = readFile(file).split('\n');
    for (qsizetype i = lines.size() / 2; i < lines.size(); ++i) {
        if (!lines[i].startsWith(start))
            continue;
        lines[i] = "INSERT INTO `no_such_table` VALUES (1);";
        const QByteArray text = lines.join('\n');
        writeFile(file, text);
        if (content)
            *content = text;
        // Returns the one-based number of the replaced line; 0 means no match and the file is left
        // unchanged.
        return i + 1;
    }
    return 0;
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writeBackup(const QString &folder, const QDateTime &at, const QByteArray &content,
                    bool manifestMatches) {
    Manifest m;
    m.file = backupFileName(backupStamp(at));
    m.size = content.size();
    // When manifestMatches is false, the hash covers one extra byte, so the size still matches but
    // the checksum does not.
    m.sha256 =
        QString::fromLatin1(QCryptographicHash::hash(manifestMatches ? content : content + "x",
                                                     QCryptographicHash::Sha256)
                                .toHex());
    m.started = at;
    m.ended = at.addSecs(30);
    m.tool = QStringLiteral("mariadb-dump");
    m.database = QStringLiteral("hospital");
    m.compression = QStringLiteral("none");
    writeFile(QDir(folder).filePath(m.file), content);
    QString error;
    EXPECT_TRUE(m.writeInto(folder, 0600, &error)) << error.toStdString();
    return m.file;
}

void addAccounts(const QString &folder, const QString &backup, const QByteArray &content) {
    QString error;
    std::optional<Manifest> m = manifestOf(folder, backup, &error);
    ASSERT_TRUE(m) << error.toStdString();
    m->accountsFile = BackupFiles::accountsOf(backup);
    m->accountsSize = content.size();
    m->accountsSha256 =
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    writeFile(QDir(folder).filePath(m->accountsFile), content);
    ASSERT_TRUE(m->replaceIn(folder, 0600, &error)) << error.toStdString();
}

} // namespace sc::test
