/*
 * Works out which fuelling fields are taken over from a vehicle or a driver. Both Build functions
 * read the field names of Tankdaten and of their own table from db, let MirrorFieldsOf intersect
 * them and leave the result in a list shared through Shell.
 */
#include "shell/mirror_fields.h"

#include "shell/shell_state.h"

namespace {

// Filled by the program itself in every fuelling, never copied from a vehicle or driver.
const QStringList kStandardFuellingFields = {
    QStringLiteral("Datum"),    QStringLiteral("Nr"),        QStringLiteral("Station"),
    QStringLiteral("Status"),   QStringLiteral("Sorte"),     QStringLiteral("KM-Stand"),
    QStringLiteral("Menge"),    QStringLiteral("FPtr"),      QStringLiteral("PPtr"),
    QStringLiteral("Personal"), QStringLiteral("Preis"),     QStringLiteral("Fahrzeug"),
    QStringLiteral("Verbrauch"), QStringLiteral("Schnitt"),  QStringLiteral("KM"),
    QStringLiteral("Preis/L"),  QStringLiteral("Rabatt"),
};

QStringList mirrorFieldsFrom(jet::Database& db, const QString& table)
{
    return MirrorFieldsOf(db.tableDef(QStringLiteral("Tankdaten")).fieldNames(), db.tableDef(table).fieldNames());
}

} // namespace

QStringList MirrorFieldsOf(const QStringList& tankdatenFields, const QStringList& otherFields)
{
    QStringList mirror;
    // Walking Tankdaten and not the other table fixes the order: Nr, Farbe, #x, Typ here against
    // Typ, Farbe, Nr there gives Farbe, Typ.
    for (const QString& field : tankdatenFields) {
        if (field.startsWith(QLatin1Char('#')) || kStandardFuellingFields.contains(field, Qt::CaseSensitive))
            continue;
        // the names must match exactly, letter case included
        if (otherFields.contains(field, Qt::CaseSensitive))
            mirror << field;
    }
    return mirror;
}

void BuildFuhrparkFieldList(jet::Database& db)
{
    // Emptied first, so that an exception while the definitions are read leaves no outdated names
    // behind.
    Shell::FuhrparkMirrorFields.clear();
    Shell::FuhrparkMirrorFields = mirrorFieldsFrom(db, QStringLiteral("Fuhrpark"));
}

void BuildPersonalFieldList(jet::Database& db)
{
    Shell::PersonalMirrorFields.clear();
    Shell::PersonalMirrorFields = mirrorFieldsFrom(db, QStringLiteral("Personal"));
}
