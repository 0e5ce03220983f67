#pragma once

#include <QString>

namespace sc {

// Masks a secret in text that arrives in pieces: a piece that ends with the secret's start is
// held back until the next piece tells whether the secret follows, so the secret never
// reaches the log or a window even when it is split between pieces.
class SecretScrubber {
public:
    explicit SecretScrubber(QString secret);

    // The text that can be shown now, with every whole occurrence of the secret masked.
    QString pass(const QString &piece);
    // What was held back, at the end of the stream.
    QString flush();

    static QString mask();
    // A whole text at once.
    static QString scrub(const QString &text, const QString &secret);

private:
    QString secret_;
    QString held_;
};

} // namespace sc
