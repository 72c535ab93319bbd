#include "reports/preset_store.h"

#include "platform/JetRecordset.h"

namespace Reports {

void EnsurePresetTable(jet::Database& db)
{
    if (db.hasTable(kPresetTable, Qt::CaseSensitive))
        return;
    db.CreateTable(kPresetTable, {{QStringLiteral("Typ"), jet::FieldType::Text, 50},
                                  {QStringLiteral("Name"), jet::FieldType::Text, 50},
                                  {QStringLiteral("Wert"), jet::FieldType::Memo}});
}

QStringList PresetNames(jet::Database& db, const QString& typ)
{
    QStringList names;
    jet::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT Name FROM Vorgaben WHERE Typ = ?"), {typ});
    for (; !rs.IsEOF(); rs.MoveNext())
        names << rs.value(0).toString();
    return names;
}

std::optional<QString> PresetValue(jet::Database& db, const QString& typ, const QString& name)
{
    jet::Recordset rs =
        db.OpenRecordset(QStringLiteral("SELECT Wert FROM Vorgaben WHERE Typ = ? AND Name = ?"), {typ, name});
    if (rs.IsEOF())
        return std::nullopt;
    return rs.value(0).isNull() ? QString() : rs.value(0).toString();
}

void AddPreset(jet::Database& db, const QString& typ, const QString& name, const QString& value)
{
    db.Execute(QStringLiteral("INSERT INTO Vorgaben (Typ, Name, Wert) VALUES (?, ?, ?)"), {typ, name, value});
}

void OverwritePreset(jet::Database& db, const QString& typ, const QString& name, const QString& value)
{
    db.Execute(QStringLiteral("UPDATE Vorgaben SET Wert = ? WHERE Typ = ? AND Name = ?"), {value, typ, name});
}

void DeletePreset(jet::Database& db, const QString& typ, const QString& name)
{
    db.Execute(QStringLiteral("DELETE FROM Vorgaben WHERE Typ = ? AND Name = ?"), {typ, name});
}

std::optional<QString> MatchingPresetName(const QStringList& listed, const QString& name)
{
    const QString wanted = name.toUpper();
    for (const QString& entry : listed)
        if (entry.toUpper() == wanted)
            return entry;
    return std::nullopt;
}

} // namespace Reports
