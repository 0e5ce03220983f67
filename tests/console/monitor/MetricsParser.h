#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace sc::test {

// A Prometheus text exposition read back: each sample by "name{labels}" (labels as written),
// and each problem with the form: a sample without HELP and TYPE before it, a counter not
// named *_total or a gauge that is, a name without the console's prefix, a value that is not
// a number.
struct ParsedMetrics {
    QMap<QString, double> samples;
    QMap<QString, QString> types; // by family name
    QStringList problems;
};

inline ParsedMetrics parseMetrics(const QString &text) {
    ParsedMetrics parsed;
    QStringList helped;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (line.startsWith(QLatin1String("# HELP ")) && words.size() > 3) {
            helped.append(words[2]);
        } else if (line.startsWith(QLatin1String("# TYPE ")) && words.size() == 4) {
            const bool counter = words[3] == QLatin1String("counter");
            if (!counter && words[3] != QLatin1String("gauge"))
                parsed.problems.append(QStringLiteral("type of ") + line);
            if (counter != words[2].endsWith(QLatin1String("_total")))
                parsed.problems.append(QStringLiteral("_total and counter differ: ") + line);
            if (!helped.contains(words[2]))
                parsed.problems.append(QStringLiteral("TYPE before HELP: ") + line);
            parsed.types.insert(words[2], words[3]);
        } else {
            const QString key = line.section(QLatin1Char(' '), 0, -2);
            const QString family = key.section(QLatin1Char('{'), 0, 0);
            bool ok = false;
            const double value = line.section(QLatin1Char(' '), -1).toDouble(&ok);
            if (!ok || words.size() < 2)
                parsed.problems.append(QStringLiteral("not a sample: ") + line);
            if (!parsed.types.contains(family))
                parsed.problems.append(QStringLiteral("no TYPE for ") + line);
            if (!family.startsWith(QLatin1String("server_console_")))
                parsed.problems.append(QStringLiteral("prefix: ") + line);
            if (parsed.samples.contains(key))
                parsed.problems.append(QStringLiteral("twice: ") + line);
            parsed.samples.insert(key, value);
        }
    }
    return parsed;
}

} // namespace sc::test
