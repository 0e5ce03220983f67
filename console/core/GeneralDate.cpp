/*
 * Uses the system locale, so the same moment reads differently on machines set up differently.
 */
#include "core/GeneralDate.h"

#include <QLocale>

namespace sc {

QString generalDateText(const QDateTime &moment) {
    const QLocale locale = QLocale::system();
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(moment.time(), QLocale::LongFormat);
}

} // namespace sc
