/*
 * Reads, checks and writes the archive index text described in the header. parse() splits the
 * bytes into lines and demands the header and a final line break. It turns every other non-comment
 * line into an ArchivedFile through entryOf(), which validates each of the seven fields in column
 * order. read() opens the file through StateFile and hands its content to parse(). text() produces
 * the same form with '-' for empty GTID states, and write() stores it through StateFile::replace.
 * The entry list keeps insertion order; add() replaces an entry in place and find() searches
 * linearly.
 */
#include "backup/binlog/ArchiveIndex.h"

#include "core/StateFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace sc {

namespace {

// The number of tab-separated columns in an entry line.
constexpr int kFields = 7;

QString stateText(const GtidState &state) {
    // An empty state is written as "-" because stateOf() rejects an empty field.
    return state.isEmpty() ? QStringLiteral("-") : state.text();
}

std::optional<GtidState> stateOf(const QString &text) {
    // "-" is the empty state, while an empty field is an error, so a missing value cannot pass as
    // an empty state.
    if (text == QLatin1String("-"))
        return GtidState();
    if (text.isEmpty())
        return std::nullopt;
    return GtidState::parse(text);
}

std::optional<qint64> numberOf(const QString &text) {
    // Accepts at most 18 digits and no leading zero. The largest accepted value,
    // 999999999999999999, stays below the qint64 maximum, so toLongLong cannot overflow; signs are
    // refused.
    static const QRegularExpression digits(QStringLiteral("^(0|[1-9][0-9]{0,17})$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

// The entry of one line; why not in error.
std::optional<ArchivedFile> entryOf(const QString &line, QString *error) {
    const QStringList fields = line.split(QLatin1Char('\t'));
    // A stray or missing tab changes the count. Example: six tabs give seven fields and pass,
    // while five tabs give six and fail.
    if (fields.size() != kFields) {
        *error = QStringLiteral("%1 fields, not %2").arg(fields.size()).arg(kFields);
        return std::nullopt;
    }
    static const QRegularExpression sha(QStringLiteral("^[0-9a-f]{64}$"));
    ArchivedFile file;
    file.name = fields[0];
    const std::optional<qint64> size = numberOf(fields[1]);
    const std::optional<GtidState> start = stateOf(fields[3]);
    const std::optional<GtidState> end = stateOf(fields[4]);
    const std::optional<qint64> first = numberOf(fields[5]);
    const std::optional<qint64> last = numberOf(fields[6]);
    // Fields are checked in column order, and the first bad one is reported with its text.
    const auto wrong = [&](const char *what, const QString &value) {
        *error = QStringLiteral("the %1 '%2' is not valid").arg(QLatin1String(what), value);
        return std::nullopt;
    };
    if (!ArchiveIndex::isFileName(file.name))
        return wrong("file name", file.name);
    if (!size)
        return wrong("size", fields[1]);
    if (!sha.match(fields[2]).hasMatch())
        return wrong("SHA-256", fields[2]);
    if (!start)
        return wrong("start GTID state", fields[3]);
    if (!end)
        return wrong("end GTID state", fields[4]);
    if (!first)
        return wrong("first event time", fields[5]);
    // Also rejects a last event before the first, e.g. first 200 and last 100.
    if (!last || *last < *first)
        return wrong("last event time", fields[6]);
    file.size = *size;
    file.sha256 = fields[2];
    file.start = *start;
    file.end = *end;
    file.firstEvent = *first;
    file.lastEvent = *last;
    return file;
}

} // namespace

bool ArchiveIndex::isFileName(const QString &name) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,254}$"));
    return form.match(name).hasMatch();
}

std::optional<ArchiveIndex> ArchiveIndex::parse(const QByteArray &text, QString *error) {
    ArchiveIndex index;
    const QString all = QString::fromUtf8(text);
    // Converting back catches invalid UTF-8, which fromUtf8 would otherwise replace with
    // substitute characters without notice.
    if (all.toUtf8() != text) {
        *error = QStringLiteral("not UTF-8 text");
        return std::nullopt;
    }
    QStringList lines = all.split(QLatin1Char('\n'));
    // Text ending in '\n' splits into a trailing empty string; anything else there means an
    // unterminated last line. Empty input yields one empty string, passes this check and then
    // fails the header check.
    if (lines.takeLast() != QString()) {
        *error = QStringLiteral("the last line has no line break");
        return std::nullopt;
    }
    if (lines.value(0) != QLatin1String(kHeader)) {
        *error = QStringLiteral("line 1 is not \"%1\"").arg(QLatin1String(kHeader));
        return std::nullopt;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Comment lines after the header are skipped, including the column line that text()
        // writes.
        if (lines[i].startsWith(QLatin1Char('#')))
            continue;
        QString problem;
        const std::optional<ArchivedFile> file = entryOf(lines[i], &problem);
        // A repeated name fails the whole parse. The error names the second occurrence's line,
        // counting the header as 1.
        if (file && index.find(file->name))
            problem = QStringLiteral("the file %1 is listed twice").arg(file->name);
        if (!problem.isEmpty()) {
            *error = QStringLiteral("line %1: %2").arg(i + 1).arg(problem);
            return std::nullopt;
        }
        index.files_.append(*file);
    }
    return index;
}

std::optional<ArchiveIndex> ArchiveIndex::read(const QString &folder, QString *error) {
    const QString path = QDir(folder).filePath(QLatin1String(kFileName));
    QString problem;
    const int fd = StateFile::openForReading(path, &problem);
    // A negative descriptor with no problem text is taken to mean there is no index yet, giving an
    // empty index rather than an error.
    if (fd < 0 && problem.isEmpty())
        return ArchiveIndex();
    QFile file;
    // AutoCloseHandle gives fd to the QFile, so the descriptor closes with it.
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = QStringLiteral("cannot read the archive index %1: %2")
                     .arg(path, fd < 0 ? problem : file.errorString());
        return std::nullopt;
    }
    std::optional<ArchiveIndex> index = parse(file.readAll(), &problem);
    if (!index)
        *error = QStringLiteral("the archive index %1 is damaged: %2").arg(path, problem);
    return index;
}

const ArchivedFile *ArchiveIndex::find(const QString &name) const {
    for (const ArchivedFile &file : files_)
        if (file.name == name)
            return &file;
    return nullptr;
}

void ArchiveIndex::add(const ArchivedFile &file) {
    // Replacing in place keeps the entry's position, so the order stays the order of first
    // addition.
    for (ArchivedFile &known : files_)
        if (known.name == file.name) {
            known = file;
            return;
        }
    files_.append(file);
}

void ArchiveIndex::remove(const QStringList &names) {
    // Names that are not in the index are ignored.
    files_.removeIf([&](const ArchivedFile &file) { return names.contains(file.name); });
}

QByteArray ArchiveIndex::text() const {
    // Every written index starts with the header and the column comment, so it passes parse()'s
    // header check.
    QByteArray text = QByteArray(kHeader) + '\n';
    text += "# file\tsize\tsha256\tstart_gtid\tend_gtid\tfirst_event\tlast_event\n";
    for (const ArchivedFile &file : files_)
        text += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\n")
                    .arg(file.name)
                    .arg(file.size)
                    .arg(file.sha256, stateText(file.start), stateText(file.end))
                    .arg(file.firstEvent)
                    .arg(file.lastEvent)
                    .toUtf8();
    return text;
}

bool ArchiveIndex::write(const QString &folder, int fileMode, QString *error) const {
    // The mode is passed on as a POSIX file mode; StateFile::replace does the one-step
    // replacement.
    return StateFile::replace(QDir(folder).filePath(QLatin1String(kFileName)), text(),
                              mode_t(fileMode), error);
}

} // namespace sc
