/*
 * Turns a caption's "&" mnemonic into its lower-case access key, that key into an Alt shortcut,
 * and the caption into the text it draws.
 */
#include "AccessKeys.h"

namespace vx {

QString accessKeysFor(const QString &caption) {
    if (caption.size() < 2)
        return {};
    qsizetype amp = caption.indexOf(u'&');
    if (amp < 0 || amp + 1 >= caption.size())
        return {};
    // A leading "&&" pair is skipped and only the next "&" counts: for "&&&X" the search from 2
    // finds 2 and gives "x".
    if (caption.at(amp + 1) == u'&') {
        amp = caption.indexOf(u'&', amp + 2);
        if (amp < 0 || amp + 1 >= caption.size() || caption.at(amp + 1) == u'&')
            return {};
    }
    return QString(caption.at(amp + 1).toLower());
}

QKeySequence accessKeySequence(const QString &keys) {
    if (keys.isEmpty())
        return {};
    // Qt's keys for characters are their upper-case code points (Qt::Key_S for "s").
    const auto key = static_cast<Qt::Key>(keys.at(0).toUpper().unicode());
    return QKeySequence(QKeyCombination(Qt::AltModifier, key));
}

QString captionWithoutMarkers(const QString &caption) {
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The character after a marker is still appended, so "&&" yields one "&"; a trailing lone
        // "&" stays.
        if (caption.at(i) == u'&' && i + 1 < caption.size())
            ++i;
        text.append(caption.at(i));
    }
    return text;
}

} // namespace vx
