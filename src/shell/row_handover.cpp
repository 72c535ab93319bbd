/*
 * Resets the shared lists of a handed row together and converts between stored values and handed
 * text.
 */
#include "shell/row_handover.h"

#include "shell/list_model.h"

#include <QDateTime>

namespace Shell {
QStringList RowFieldNames;
QStringList RowFieldValues;
}

void ClearRowHandOver()
{
    Shell::RowFieldNames = QStringList{QString()};
    Shell::RowFieldValues = QStringList{QString()};
}

QString HandOverText(const QVariant& value)
{
    if (value.isValid() && !value.isNull() && value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        // Midnight is required too: 30.12.1899 08:15 goes through StandardText.
        if (dt.date() == QDate(1899, 12, 30) && dt.time() == QTime(0, 0))
            return QStringLiteral("00:00:00");
    }
    return StandardText(value);
}

QString HandedDay(const QString& value)
{
    // Text without a blank comes back whole.
    return value.section(QLatin1Char(' '), 0, 0);
}
