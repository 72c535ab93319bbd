#include "reports/report_fields.h"

#include <QHash>

namespace Reports {

namespace {

bool IsAtmHidden(const QString& field)
{
    static const QStringList hidden{"PPtr",     "Personal", "KM",        "Schnitt",   "KM-Stand",
                                    "KM-ULimit", "KM-OLimit", "Verbrauch", "Toleranz", "MaxMenge"};
    return hidden.contains(field, Qt::CaseInsensitive);
}

bool IsOffered(const QString& field, bool atmMode)
{
    if (field.compare(QLatin1String("xxx"), Qt::CaseInsensitive) == 0 || field.startsWith(QLatin1Char('#')))
        return false;
    return !(atmMode && IsAtmHidden(field));
}

} // namespace

QStringList OfferedFields(const QStringList& tableFields, bool atmMode)
{
    QStringList offered;
    for (const QString& f : tableFields)
        if (IsOffered(f, atmMode))
            offered << f;
    return offered;
}

QStringList GroupingFields(const QStringList& tableFields, bool atmMode)
{
    return OfferedFields(tableFields.mid(1), atmMode);
}

QStringList ShownFieldsFrom(const QStringList& offered, const QString& fieldSettings, bool& groupMarker)
{
    QString flags = fieldSettings;
    if (flags.size() > 1) {
        groupMarker = flags.at(0) == QLatin1Char('1');
        flags = flags.mid(1);
    }
    QStringList shown;
    for (qsizetype k = 0; k < offered.size(); ++k)
        if (k >= flags.size() || flags.at(k) != QLatin1Char('0'))
            shown << offered.at(k);
    return shown;
}

bool IsRightAligned(const QString& field)
{
    static const QStringList right{"Menge",   "Nr",        "KM-Stand", "KM",      "FPtr",    "PPtr",
                                   "Preis",   "Verbrauch", "Rabatt",   "Schnitt", "Preis/L", "BK-Bezahlung"};
    return right.contains(field);
}

int DefaultColumnWidth(const QString& header)
{
    static const QHash<QString, int> widths{
        {"Nr", 650},       {"Datum", 1800}, {"Station", 1200}, {"Status", 1500},   {"Sorte", 900},
        {"Menge", 800},    {"KM-Stand", 1000}, {"PPtr", 650},  {"FPtr", 650},      {"PNamen", 1800},
        {"FNamen", 1500},  {"Preis", 900},  {"Verbrauch", 1000}, {"Schnitt", 750}, {"KM", 1000},
        {"Rabatt", 700},   {"Preis/L", 750}};
    return widths.value(header, 1200);
}

} // namespace Reports
