/*
 * Masks a secret in text that arrives in pieces: pass() masks whole occurrences in the held tail
 * plus the new piece, then holds back any end that could start the secret until the next piece or
 * flush().
 */
#include "backup/tool/SecretScrubber.h"

namespace sc {

SecretScrubber::SecretScrubber(QString secret) : secret_(std::move(secret)) {}

QString SecretScrubber::mask() { return QStringLiteral("********"); }

QString SecretScrubber::scrub(const QString &text, const QString &secret) {
    return secret.isEmpty() ? text : QString(text).replace(secret, mask());
}

QString SecretScrubber::pass(const QString &piece) {
    if (secret_.isEmpty())
        return piece;
    QString text = scrub(held_ + piece, secret_);
    // The longest end of the text that could begin the secret.
    qsizetype keep = qMin(text.size(), secret_.size() - 1);
    while (keep > 0 && !text.endsWith(QStringView(secret_).left(keep)))
        --keep;
    held_ = text.right(keep);
    text.chop(keep);
    return text;
}

QString SecretScrubber::flush() { return std::exchange(held_, QString()); }

} // namespace sc
