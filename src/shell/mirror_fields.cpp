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

QStringList mirrorFieldsFrom(const QString& table)
{
    return MirrorFieldsOf(Shell::MainDatabase.tableDef(QStringLiteral("Tankdaten")).fieldNames(),
                          Shell::MainDatabase.tableDef(table).fieldNames());
}

} // namespace

QStringList MirrorFieldsOf(const QStringList& tankdatenFields, const QStringList& otherFields)
{
    QStringList mirror;
    for (const QString& field : tankdatenFields) {
        if (field.startsWith(QLatin1Char('#')) || kStandardFuellingFields.contains(field, Qt::CaseSensitive))
            continue;
        // the names must match exactly, letter case included
        if (otherFields.contains(field, Qt::CaseSensitive))
            mirror << field;
    }
    return mirror;
}

void BuildFuhrparkFieldList()
{
    Shell::FuhrparkMirrorFields.clear();
    Shell::FuhrparkMirrorFields = mirrorFieldsFrom(QStringLiteral("Fuhrpark"));
}

void BuildPersonalFieldList()
{
    Shell::PersonalMirrorFields.clear();
    Shell::PersonalMirrorFields = mirrorFieldsFrom(QStringLiteral("Personal"));
}
