#include "backup/CheckReport.h"

#include <QHash>
#include <QRegularExpression>

namespace sc {

namespace {

// The report's layout: a table's name, padded to 50 columns and followed by its status when
// that is its only line, or alone on a line and followed by messages, each a type padded to
// 9 columns, ": " and the text. Section titles ("Repairing tables") hold no dot; table names
// always do ("database.table").
constexpr qsizetype kNameColumns = 50;

bool isFine(const QString &status) {
    return status == QLatin1String("OK") || status == QLatin1String("Table is already up to date");
}

struct Entry {
    bool error = false;
    bool hasStatus = false;
};

} // namespace

QStringList tablesInError(const QString &report) {
    static const QRegularExpression message(QStringLiteral("^([A-Za-z]+) *: (.*)$"));
    QStringList order;
    QHash<QString, bool> inError;
    QString table;
    Entry entry;
    auto closeEntry = [&] {
        if (!table.isEmpty() && entry.error)
            inError[table] = true;
        else if (!table.isEmpty() && entry.hasStatus)
            inError[table] = false;
        table.clear();
        entry = {};
    };
    auto status = [&](const QString &text) {
        entry.hasStatus = true;
        entry.error = entry.error || !isFine(text);
    };

    for (const QString &line : report.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = message.match(line);
        if (m.hasMatch()) {
            const QString type = m.captured(1).toLower();
            if (type == QLatin1String("status"))
                status(m.captured(2).trimmed());
            else if (type == QLatin1String("error"))
                entry.error = true;
            continue;
        }
        closeEntry();
        if (!line.contains(QLatin1Char('.')))
            continue; // a blank line or a section title
        const qsizetype split = line.indexOf(QLatin1Char(' '), kNameColumns);
        table = (split < 0 ? line : line.left(split)).trimmed();
        if (!inError.contains(table)) {
            order.append(table);
            inError.insert(table, false);
        }
        if (split >= 0)
            status(line.mid(split).trimmed());
    }
    closeEntry();

    QStringList result;
    for (const QString &name : order)
        if (inError.value(name))
            result.append(name);
    return result;
}

} // namespace sc
