#include "backup/tool/ToolMessages.h"

#include <QList>
#include <QRegularExpression>
#include <cstring>

namespace sc {

namespace {

constexpr qsizetype kSummaryLength = 300;
const QByteArray kEchoFence = "--------------";

// The lines of the output without the statements the client echoes between fences; a fence
// without its closing one hides the rest.
QList<QByteArray> linesWithoutEchoes(const QByteArray &output) {
    QList<QByteArray> kept;
    bool inEcho = false;
    // The client's own error line ends an echo whose closing fence was cut off.
    static const QRegularExpression errorLine(QStringLiteral("^ERROR [0-9]+ \\("));
    for (const QByteArray &line : output.split('\n')) {
        if (line.trimmed() == kEchoFence) {
            inEcho = !inEcho;
            continue;
        }
        if (inEcho && errorLine.match(QString::fromLatin1(line.left(32))).hasMatch())
            inEcho = false;
        if (!inEcho)
            kept.append(line);
    }
    return kept;
}

// The tools name a failed system call's error by its number only ("Got errno 28 on write"):
// the reason names it too ("No space left on device").
QString withSystemErrorNames(QString message) {
    static const QRegularExpression number(QStringLiteral("\\bGot errno (\\d+)"));
    QRegularExpressionMatch m = number.match(message);
    if (m.hasMatch())
        message.insert(m.capturedEnd(), QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(
                                            std::strerror(m.captured(1).toInt()))));
    return message;
}

} // namespace

QString withoutQuotedValues(const QString &message) {
    // The value runs to the last place where the server's message goes on after it (the value
    // itself may hold what follows it); one without that end (cut, or running on to another
    // line) runs to the end.
    static const QRegularExpression values[] = {
        QRegularExpression(QStringLiteral("entry '(.*)' for key ")),
        QRegularExpression(QStringLiteral("value:? '(.*)'( for column| at row|$)")),
        QRegularExpression(QStringLiteral("near '(.*)' at line [0-9]+$")),
        QRegularExpression(QStringLiteral("(?:entry|value:?|near) '(.*)$")),
    };
    for (const QRegularExpression &value : values) {
        const QRegularExpressionMatch m = value.match(message);
        if (m.hasMatch())
            return QString(message).replace(m.capturedStart(1), m.capturedLength(1),
                                            QStringLiteral("..."));
    }
    return message;
}

QString firstToolError(const QByteArray &errorOutput) {
    for (const QByteArray &line : linesWithoutEchoes(errorOutput)) {
        const QString text = QString::fromLocal8Bit(line).trimmed();
        if (text.startsWith(QLatin1String("ERROR")))
            return withoutQuotedValues(text);
    }
    return {};
}

QString toolErrorSummary(const QByteArray &errorOutput) {
    if (const QString error = firstToolError(errorOutput); !error.isEmpty())
        return error;
    QString said = withSystemErrorNames(
        withoutQuotedValues(QString::fromLocal8Bit(linesWithoutEchoes(errorOutput).join('\n')))
            .simplified());
    if (said.size() > kSummaryLength)
        said = said.left(kSummaryLength) + QStringLiteral("...");
    return said;
}

} // namespace sc
