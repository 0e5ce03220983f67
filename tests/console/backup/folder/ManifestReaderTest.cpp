/*
 * Tests readManifest against what Manifest::toJson writes. A full sample must round-trip field by
 * field, and manifests lacking later fields must still read with those fields absent or false. A
 * table of malformed inputs, each built by editing the sample's JSON, must be refused with an
 * error that names the offending field. The with, within and text helpers produce those edited
 * inputs for the parameterised suite.
 */
#include "backup/folder/ManifestReader.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace sc {
namespace {

// Fills every field, including the optional objects, consistency and binary-log position, so the
// round-trip checks cover them; started carries a +03:00 offset and 250 milliseconds.
Manifest sample() {
    Manifest m;
    m.file = QStringLiteral("BACKUP191221353180400.sql.gz");
    m.size = 1234567;
    m.sha256 = QString(64, QLatin1Char('a'));
    m.started = QDateTime(QDate(2021, 12, 19), QTime(18, 4, 0, 250), Qt::OffsetFromUTC, 3 * 3600);
    // 75 seconds after the start, which toJson reports as duration_seconds.
    m.ended = m.started.addSecs(75);
    m.tool = QStringLiteral("mariadb-dump");
    m.toolVersion = QStringLiteral("MariaDB dump 10.19  Distrib 10.11.6-MariaDB");
    m.serverVersion = QStringLiteral("10.11.6-MariaDB");
    m.database = QStringLiteral("hospital");
    m.tables = {QStringLiteral("products"), QStringLiteral("pharmacycash")};
    m.compression = QStringLiteral("gzip");
    DatabaseObjects objects;
    objects.engines = {{QStringLiteral("products"), QStringLiteral("InnoDB")},
                       {QStringLiteral("pharmacycash"), QStringLiteral("MyISAM")},
                       {QStringLiteral("ticket_no"), QStringLiteral("InnoDB")}};
    objects.views = {QStringLiteral("products_v")};
    objects.triggers = {QStringLiteral("products_audit")};
    objects.routines = {QStringLiteral("FUNCTION twice"), QStringLiteral("PROCEDURE add_product")};
    objects.events = {QStringLiteral("purge_audit")};
    objects.sequences = {QStringLiteral("ticket_no")};
    // prices maps to a per-table count of 7; the negative_history case below shows such counts are
    // written as history_rows and must not be negative.
    objects.versioned = {{QStringLiteral("prices"), 7}};
    m.objects = objects;
    m.historyDumped = true;
    m.consistency = QStringLiteral("lock");
    m.lockedBy = {QStringLiteral("pharmacycash")};
    m.binaryLog = BinaryLogPosition{true, QStringLiteral("binlog.000042"), 1281,
                                    QStringLiteral("0-1-6,1-2-9")};
    return m;
}

TEST(ManifestReader, ReadsWhatTheConsoleWrites) {
    const Manifest m = sample();
    // The written JSON is inspected directly for shapes that reading back would not show: the
    // duration and the verified object, which is present although the sample sets no verification.
    const QJsonObject written = QJsonDocument::fromJson(m.toJson()).object();
    EXPECT_EQ(written.value("duration_seconds").toDouble(), 75.0);
    EXPECT_TRUE(written.value("verified").isObject());
    QString error;
    const std::optional<Manifest> read = readManifest(m.toJson(), &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(read->file, m.file);
    EXPECT_EQ(read->size, m.size);
    EXPECT_EQ(read->sha256, m.sha256);
    EXPECT_EQ(read->started, m.started);
    // QDateTime equality compares instants only, so the offset kept from the written text is
    // checked on its own.
    EXPECT_EQ(read->started.offsetFromUtc(), 3 * 3600);
    EXPECT_EQ(read->ended, m.ended);
    EXPECT_EQ(read->tool, m.tool);
    EXPECT_EQ(read->toolVersion, m.toolVersion);
    EXPECT_EQ(read->serverVersion, m.serverVersion);
    EXPECT_EQ(read->database, m.database);
    EXPECT_EQ(read->tables, m.tables);
    EXPECT_EQ(read->compression, m.compression);
    EXPECT_EQ(read->objects, m.objects);
    // Routines are written as an object with a count, here 2 for the two routine names.
    EXPECT_EQ(written.value("objects").toObject().value("routines").toObject().value("count"), 2);
    EXPECT_TRUE(read->historyDumped);
    EXPECT_EQ(read->consistency, m.consistency);
    EXPECT_EQ(read->lockedBy, m.lockedBy);
    ASSERT_TRUE(read->binaryLog);
    EXPECT_TRUE(read->binaryLog->enabled);
    EXPECT_EQ(read->binaryLog->file, m.binaryLog->file);
    EXPECT_EQ(read->binaryLog->position, m.binaryLog->position);
    EXPECT_EQ(read->binaryLog->gtid, m.binaryLog->gtid);
}

// Manifests of backups made before the database's objects, the consistency and the binary log
// were recorded are read without them; a binary log that is off has no position.
TEST(ManifestReader, OlderManifestsAndAnOffBinaryLogAreRead) {
    // Dropping these three fields gives the shape of an older manifest.
    QJsonObject old = QJsonDocument::fromJson(sample().toJson()).object();
    for (const char *field : {"objects", "consistency", "binary_log"})
        old.remove(QLatin1String(field));
    QString error;
    const std::optional<Manifest> read = readManifest(QJsonDocument(old).toJson(), &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_FALSE(read->objects);
    EXPECT_TRUE(read->consistency.isEmpty());
    EXPECT_FALSE(read->binaryLog);

    Manifest off = sample();
    // A default-built position is the off state; it must read back present but disabled, with no
    // file.
    off.binaryLog = BinaryLogPosition{};
    const std::optional<Manifest> back = readManifest(off.toJson(), &error);
    ASSERT_TRUE(back) << error.toStdString();
    ASSERT_TRUE(back->binaryLog);
    EXPECT_FALSE(back->binaryLog->enabled);
    EXPECT_TRUE(back->binaryLog->file.isEmpty());
}

// Whether a drill is due is kept; a manifest from before the field has none due.
TEST(ManifestReader, DrillDueRoundTrips) {
    // Both values are tried so that neither a false nor a true default in the reader can pass by
    // chance.
    for (const bool due : {false, true}) {
        Manifest m = sample();
        m.drillDue = due;
        QString error;
        const std::optional<Manifest> read = readManifest(m.toJson(), &error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(read->drillDue, due);
        EXPECT_EQ(read->awaitsDrill(), due);
        // Setting a verified result after drillDue makes awaitsDrill false even when a drill is
        // due.
        m.verified = QJsonObject{{"result", false}};
        EXPECT_FALSE(readManifest(m.toJson(), &error)->awaitsDrill()) << "a result is a result";
    }
    QJsonObject old = QJsonDocument::fromJson(sample().toJson()).object();
    // Without drill_due the reader treats the drill as not due.
    old.remove("drill_due");
    QString error;
    EXPECT_FALSE(readManifest(QJsonDocument(old).toJson(), &error)->drillDue);
}

// The accounts file kept with the backup, or why none was, round-trips; a manifest from before
// has neither.
TEST(ManifestReader, AccountsRoundTrip) {
    // Three cases: a kept accounts file with its size and hash, a failure reason instead, and the
    // plain sample with neither.
    Manifest kept = sample();
    kept.accountsFile = QStringLiteral("BACKUP191221353180400.accounts.sql.gz");
    kept.accountsSize = 4321;
    kept.accountsSha256 = QString(64, QLatin1Char('b'));
    Manifest failed = sample();
    failed.accountsFailure = QStringLiteral("exit status 2: mariadb-dump: Got error 1045");
    for (const Manifest &m : {kept, failed, sample()}) {
        QString error;
        const std::optional<Manifest> read = readManifest(m.toJson(), &error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(read->accountsFile, m.accountsFile);
        EXPECT_EQ(read->accountsSize, m.accountsSize);
        EXPECT_EQ(read->accountsSha256, m.accountsSha256);
        EXPECT_EQ(read->accountsFailure, m.accountsFailure);
    }
    // With neither a file nor a failure, toJson writes no accounts key at all.
    EXPECT_FALSE(QJsonDocument::fromJson(sample().toJson()).object().contains("accounts"));
}

// One refusal case: its name for the test name, a builder that turns the valid sample JSON into
// the input bytes, and a substring the error must contain.
struct BadManifest {
    const char *name;
    std::function<QByteArray(QJsonObject)> make;
    const char *says;
    // Lets gtest print a case by its name instead of its bytes.
    friend void PrintTo(const BadManifest &c, std::ostream *os) { *os << c.name; }
};

class BadManifests : public ::testing::TestWithParam<BadManifest> {};

TEST_P(BadManifests, AreRefusedWithTheReason) {
    QString error;
    const QJsonObject valid = QJsonDocument::fromJson(sample().toJson()).object();
    // Every case must be refused and its error must name the reason given in says, so a case
    // cannot pass by failing for some other reason.
    EXPECT_FALSE(readManifest(GetParam().make(valid), &error));
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().says))) << error.toStdString();
}

// Returns a builder that sets a top-level field to value, or removes the field when value is
// undefined, then serialises the object.
std::function<QByteArray(QJsonObject)> with(const char *field, QJsonValue value) {
    return [field, value](QJsonObject o) {
        if (value.isUndefined())
            o.remove(QLatin1String(field));
        else
            o.insert(QLatin1String(field), value);
        return QJsonDocument(o).toJson();
    };
}

// The manifest with one member of one of its objects ("objects", "binary_log", ...) replaced;
// an undefined value removes it.
std::function<QByteArray(QJsonObject)> within(const char *field, const char *member,
                                              QJsonValue value) {
    // A missing field reads as an empty object, so the field is then created holding just the one
    // member.
    return [field, member, value](QJsonObject o) {
        QJsonObject inner = o.value(QLatin1String(field)).toObject();
        if (value.isUndefined())
            inner.remove(QLatin1String(member));
        else
            inner.insert(QLatin1String(member), value);
        // QJsonObject::value returns a copy, so the edited inner object must be written back.
        o.insert(QLatin1String(field), inner);
        return QJsonDocument(o).toJson();
    };
}

// For inputs that are not an edit of the sample, such as empty or cut-off text; the valid object
// is ignored.
std::function<QByteArray(QJsonObject)> text(const char *bytes) {
    return [bytes](QJsonObject) { return QByteArray(bytes); };
}

// The cases cover several kinds of bad input. These are text that is not JSON or not an object,
// and wrong types, ranges or formats of top-level fields. Others are inconsistent objects and
// consistency members, and a binary_log that is off yet has a position. The accounts cases name
// another backup's stamp or a folder, lack a hash, or mix a failure with a file. The last input is
// over the size limit.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BadManifests,
    ::testing::Values(
        BadManifest{"empty", text(""), "not JSON"},
        BadManifest{"cut_short", text("{\"format\": 1, \"file\": "), "not JSON"},
        BadManifest{"array", text("[1, 2]"), "not a JSON object"},
        BadManifest{"other_format", with("format", 2), "\"format\""},
        BadManifest{"no_file", with("file", QJsonValue::Undefined), "\"file\""},
        BadManifest{"file_in_a_folder", with("file", "../BACKUP1.sql"), "\"file\""},
        BadManifest{"negative_size", with("size", -1), "\"size\""},
        BadManifest{"fractional_size", with("size", 1.5), "\"size\""},
        BadManifest{"size_as_text", with("size", "12"), "\"size\""},
        BadManifest{"huge_size", with("size", 1e300), "\"size\""},
        BadManifest{"short_sha", with("sha256", "abc"), "\"sha256\""},
        BadManifest{"uppercase_sha", with("sha256", QString(64, 'A')), "\"sha256\""},
        BadManifest{"no_start", with("started", QJsonValue::Undefined), "\"started\""},
        BadManifest{"bad_end", with("ended", "yesterday"), "\"ended\""},
        BadManifest{"unknown_compression", with("compression", "lz4"), "\"compression\""},
        BadManifest{"verified_as_text", with("verified", "yes"), "\"verified\""},
        BadManifest{"drill_result_as_text", with("verified", QJsonObject{{"result", "false"}}),
                    "\"verified\""},
        BadManifest{"drill_due_as_text", with("drill_due", "yes"), "\"drill_due\""},
        BadManifest{"objects_as_text", with("objects", "all"), "\"objects\""},
        BadManifest{"no_views", within("objects", "views", QJsonValue::Undefined),
                    "\"objects\""},
        BadManifest{"count_not_the_names",
                    within("objects", "events",
                           QJsonObject{{"count", 2}, {"names", QJsonArray{"purge_audit"}}}),
                    "\"objects\""},
        BadManifest{"name_as_number",
                    within("objects", "triggers",
                           QJsonObject{{"count", 1}, {"names", QJsonArray{7}}}),
                    "\"objects\""},
        BadManifest{"engine_as_number",
                    within("objects", "tables",
                           QJsonObject{{"count", 1}, {"engines", QJsonObject{{"t", 1}}}}),
                    "\"objects\""},
        BadManifest{"negative_history",
                    within("objects", "versioned_tables",
                           QJsonObject{{"count", 1},
                                       {"history_rows", QJsonObject{{"prices", -1}}},
                                       {"history_dumped", true}}),
                    "\"objects\""},
        BadManifest{"unknown_consistency", within("consistency", "form", "fast"),
                    "\"consistency\""},
        BadManifest{"locking_tables_as_text", within("consistency", "locking_tables", "all"),
                    "\"consistency\""},
        BadManifest{"binary_log_without_enabled",
                    within("binary_log", "enabled", QJsonValue::Undefined), "\"binary_log\""},
        BadManifest{"position_as_text", within("binary_log", "position", "1281"),
                    "\"binary_log\""},
        BadManifest{"position_while_off", within("binary_log", "enabled", false),
                    "\"binary_log\""},
        BadManifest{"gtid_missing", within("binary_log", "gtid", QJsonValue::Undefined),
                    "\"binary_log\""},
        BadManifest{"accounts_as_text", with("accounts", "yes"), "\"accounts\""},
        BadManifest{"accounts_of_another_backup",
                    with("accounts", QJsonObject{{"file", "BACKUP191221353180401.accounts.sql.gz"},
                                                 {"size", 10},
                                                 {"sha256", QString(64, 'c')}}),
                    "\"accounts\""},
        BadManifest{"accounts_in_a_folder",
                    with("accounts", QJsonObject{{"file", "../BACKUP191221353180400.accounts.sql.gz"},
                                                 {"size", 10},
                                                 {"sha256", QString(64, 'c')}}),
                    "\"accounts\""},
        BadManifest{"accounts_size_as_text",
                    with("accounts", QJsonObject{{"file", "BACKUP191221353180400.accounts.sql.gz"},
                                                 {"size", "10"},
                                                 {"sha256", QString(64, 'c')}}),
                    "\"accounts\""},
        BadManifest{"accounts_without_sha",
                    with("accounts", QJsonObject{{"file", "BACKUP191221353180400.accounts.sql.gz"},
                                                 {"size", 10}}),
                    "\"accounts\""},
        BadManifest{"accounts_failure_as_number", with("accounts", QJsonObject{{"failure", 2}}),
                    "\"accounts\""},
        BadManifest{"accounts_failure_empty", with("accounts", QJsonObject{{"failure", ""}}),
                    "\"accounts\""},
        BadManifest{"accounts_failure_with_a_file",
                    with("accounts", QJsonObject{{"failure", "denied"},
                                                 {"file", "BACKUP191221353180400.accounts.sql.gz"}}),
                    "\"accounts\""},
        // Valid JSON, but one byte over the limit: the reason names the limit.
        BadManifest{"over_the_size_limit",
                    [](QJsonObject o) {
                        QByteArray json = QJsonDocument(o).toJson();
                        // Trailing spaces keep the JSON valid, so only the size trips: for a
                        // 3000-byte sample, kManifestLimitBytes + 1 - 3000 spaces bring the total
                        // to exactly one byte over the limit.
                        return json + QByteArray(kManifestLimitBytes + 1 - json.size(), ' ');
                    },
                    "limit of 1048576 bytes"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sc
