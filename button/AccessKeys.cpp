#include "AccessKeys.h"

namespace vx {

QString AccessKeysFor(const QString &caption) {
    if (caption.size() < 2)
        return {};
    qsizetype amp = caption.indexOf(u'&');
    if (amp < 0 || amp + 1 >= caption.size())
        return {};
    if (caption.at(amp + 1) == u'&') {
        amp = caption.indexOf(u'&', amp + 2);
        if (amp < 0 || amp + 1 >= caption.size() || caption.at(amp + 1) == u'&')
            return {};
    }
    return QString(caption.at(amp + 1).toLower());
}

} // namespace vx
