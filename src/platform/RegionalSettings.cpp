/*
 * Sets two process-wide locales: Qt's default and the C library's LC_NUMERIC.
 */
#include "platform/RegionalSettings.h"

#include <QLocale>
#include <clocale>

void UseProgramRegionalSettings()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "C");
}
