#pragma once
#include "platform/JetDatabase.h"

#include <QStringList>

// Mirror fields: the fields a fuelling copies from its vehicle (Fuhrpark) or its driver
// (Personal). Every field of Tankdaten that the other table has under exactly the same
// name is one, except the standard fuelling fields and hidden fields ("#..."). Callers
// rebuild a list right before they copy, so that columns added meanwhile count.

// Rebuild Shell::FuhrparkMirrorFields / Shell::PersonalMirrorFields from the table
// definitions of db, in the field order of Tankdaten.
void BuildFuhrparkFieldList(jet::Database& db);
void BuildPersonalFieldList(jet::Database& db);

// The mirror fields of Tankdaten with respect to a table with the given fields.
QStringList MirrorFieldsOf(const QStringList& tankdatenFields, const QStringList& otherFields);
