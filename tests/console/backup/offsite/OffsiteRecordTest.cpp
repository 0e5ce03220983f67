#include "backup/offsite/OffsiteRecord.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace sc {
namespace {

OffsiteRecord aRecord() {
    OffsiteRecord r;
    r.path = QStringLiteral("binlog/mariadb-bin.000012");
    r.encryption = QStringLiteral("age");
    r.plainSize = 10;
    r.plainSha256 = QString(64, QLatin1Char('a'));
    r.storedSize = 210;
    r.storedSha256 = QString(64, QLatin1Char('b'));
    r.storedMd5 = QString(32, QLatin1Char('c'));
    r.copied = QDateTime(QDate(2026, 12, 13), QTime(18, 5), Qt::UTC);
    return r;
}

// A record line with one field replaced (a null value removes it).
QByteArray changed(const char *key, const QJsonValue &value) {
    QJsonObject o = QJsonDocument::fromJson(aRecord().toJsonLine()).object();
    if (value.isNull())
        o.remove(QLatin1String(key));
    else
        o.insert(QLatin1String(key), value);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Records come back as written; what the remote holds that is not one the console wrote is a
// problem naming what is wrong, and the records around it are still read. A path that would
// reach outside the folder a fetch writes into is never a record.
TEST(OffsiteRecordTest, WrittenRecordsReadBackAndAnythingElseIsAProblem) {
    const struct {
        QByteArray line;
        const char *says;
    } cases[] = {
        {"{not json", "not JSON"},
        {changed("format", 2), "format"},
        {changed("path", QStringLiteral("../../etc/cron.d/x")), "path"},
        {changed("path", QStringLiteral("/etc/passwd")), "path"},
        {changed("path", QStringLiteral("binlog//x")), "path"},
        {changed("path", QStringLiteral("-x")), "path"},
        {changed("encryption", QStringLiteral("gpg")), "encryption"},
        {changed("plain_sha256", QStringLiteral("ABC")), "plain_size/plain_sha256"},
        {changed("plain_size", -1), "plain_size/plain_sha256"},
        {changed("stored_md5", QStringLiteral("c0ffee")), "stored_size/stored hashes"},
        {changed("stored_sha256", QJsonValue()), "stored_size/stored hashes"},
        {changed("copied", QStringLiteral("yesterday")), "copied"},
    };
    const OffsiteRecord good = aRecord();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QStringList problems;
        const QList<OffsiteRecord> read =
            readOffsiteRecords(good.toJsonLine() + c.line + '\n' + good.toJsonLine(), &problems);
        ASSERT_EQ(read.size(), 2);
        EXPECT_EQ(read[0].toJsonLine(), good.toJsonLine());
        EXPECT_EQ(read[1].objectPath(), QStringLiteral("binlog/mariadb-bin.000012.age"));
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].contains(QLatin1String(c.says))) << problems[0].toStdString();
    }
    OffsiteRecord withoutMd5 = aRecord();
    withoutMd5.storedMd5.clear();
    QStringList problems;
    const QList<OffsiteRecord> read = readOffsiteRecords(withoutMd5.toJsonLine(), &problems);
    ASSERT_EQ(read.size(), 1) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(read[0].toJsonLine(), withoutMd5.toJsonLine());
}

} // namespace
} // namespace sc
