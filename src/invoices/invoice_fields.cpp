/*
 * Derives the field lists and default column widths of the two invoice grids from the field names
 * of their tables. The lists are made by leaving fields out of an ordered list, so a field added
 * to a table turns up in them without a change here, unless its name begins with "#". ShownFields
 * is the second step after an offered list and picks by position. Nothing is kept between calls.
 */
#include "invoices/invoice_fields.h"

#include <QHash>

namespace Invoices {

namespace {

bool IsAtmHidden(const QString& field)
{
    static const QStringList hidden{"Personal", "KM",       "Schnitt",  "KM-Stand", "KM-ULimit",
                                    "KM-OLimit", "Verbrauch", "Toleranz", "MaxMenge"};
    return hidden.contains(field);
}

// What remains keeps the order of the input. Names compare exactly, so a field spelt with other
// capitals than in the exclusion list stays in.
QStringList Without(const QStringList& fields, const QStringList& left, bool atmMode)
{
    QStringList kept;
    for (const QString& f : fields)
        if (!f.startsWith(QLatin1Char('#')) && !left.contains(f) && !(atmMode && IsAtmHidden(f)))
            kept << f;
    return kept;
}

} // namespace

QStringList OfferedAddressFields(const QStringList& tableFields)
{
    return Without(tableFields, {"Nr", "Gruppe"}, false);
}

QStringList OfferedFuellingFields(const QStringList& tableFields, bool atmMode)
{
    return Without(tableFields, {"Nr", "PPtr", "FPtr"}, atmMode);
}

// A flag belongs to a position, not to a name: A, B, C with the flags "01" gives B and C, as C has
// no flag. The flags therefore fit only the offered list they were made for.
QStringList ShownFields(const QStringList& offered, const QString& fieldSettings)
{
    QStringList shown;
    for (qsizetype k = 0; k < offered.size(); ++k)
        if (k >= fieldSettings.size() || fieldSettings.at(k) != QLatin1Char('0'))
            shown << offered.at(k);
    return shown;
}

QStringList ExtraAddressFields(const QStringList& tableFields)
{
    return Without(tableFields,
                   {"Anrede", "Vorname", "Name", "Strasse", "PLZ", "Ort", "Code", "KundenNr", "Telefon1", "Telefon2",
                    "Email", "Termin1", "Termin2", "Grund1", "Grund2", "Notiz", "GebDatum", "Sperre", "Nr", "Gruppe"},
                   false);
}

QStringList ExtraFuellingFields(const QStringList& tableFields)
{
    // the same in both operation modes: BK-Bezahlung has its own options
    return Without(tableFields,
                   {"Nr", "Datum", "Station", "Status", "Sorte", "Menge", "KM-Stand", "PPtr", "FPtr", "Personal",
                    "Fahrzeug", "Preis", "Verbrauch", "KM", "Rabatt", "Preis/L", "Schnitt", "KostenNr", "BK-Bezahlung"},
                   false);
}

QStringList AddressSortFields(const QStringList& tableFields)
{
    // The first field is cut by its position, whatever its name; an empty list stays empty.
    return Without(tableFields.mid(1), {"Gruppe"}, false);
}

QStringList FuellingSortFields(const QStringList& tableFields, bool atmMode)
{
    return Without(tableFields.mid(1), {"FPtr", "PPtr"}, atmMode);
}

int AddressDefaultWidth(const QString& caption)
{
    static const QHash<QString, int> widths{
        {"Nr", 650},       {"Anrede", 710},  {"Vorname", 820},  {"Name", 1000},    {"Code", 750},
        {"Sperre", 640},   {"KundenNr", 860}, {"Strasse", 1550}, {"PLZ", 570},      {"Ort", 1000},
        {"Telefon1", 1100}, {"Telefon2", 800}, {"Email", 1500},  {"Termin1", 920},  {"Grund1", 920},
        {"Termin2", 920},  {"Grund2", 920},  {"GebDatum", 920},  {"Notiz", 1000}};
    // A caption without an entry, such as that of a user column, gets 1200.
    return widths.value(caption, 1200);
}

int FuellingDefaultWidth(const QString& caption)
{
    static const QHash<QString, int> widths{
        {"Nr", 650},      {"Datum", 1800},    {"Station", 1200}, {"Status", 1500},   {"Sorte", 900},
        {"Menge", 800},   {"KM-Stand", 1000}, {"Personal", 1800}, {"Fahrzeug", 1500}, {"Preis", 900},
        {"Verbrauch", 1000}, {"Schnitt", 750}, {"KM", 1000},      {"Rabatt", 700},    {"Preis/L", 750}};
    return widths.value(caption, 1200);
}

} // namespace Invoices
