#pragma once
#include "platform/JetDatabase.h"

#include <QString>
#include <QStringList>
#include <optional>

// Named presets in table Vorgaben (Typ, Name, Wert): the report window keeps kind "Bericht"
// there, the report print dialog kind "BDruck". Every statement binds its values, so a name
// or value holding quotes, or equal to a column's name, is stored as it is.
namespace Reports {

inline const QString kPresetTable = QStringLiteral("Vorgaben");

// Creates table Vorgaben (Typ Text 50, Name Text 50, Wert Memo) when the database has none.
void EnsurePresetTable(jet::Database& db);
// The names of the presets of a kind, in the order the database returns them.
QStringList PresetNames(jet::Database& db, const QString& typ);
// The value of the first preset of that kind and name: nothing when there is no such row,
// the empty text when its value is Null.
std::optional<QString> PresetValue(jet::Database& db, const QString& typ, const QString& name);
void AddPreset(jet::Database& db, const QString& typ, const QString& name, const QString& value);
// Replaces the value of the rows of that kind and name.
void OverwritePreset(jet::Database& db, const QString& typ, const QString& name, const QString& value);
void DeletePreset(jet::Database& db, const QString& typ, const QString& name);

// The listed name that equals `name` without regard to case (umlauts included); nothing
// when none does.
std::optional<QString> MatchingPresetName(const QStringList& listed, const QString& name);

} // namespace Reports
