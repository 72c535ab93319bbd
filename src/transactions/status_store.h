#pragma once
#include "platform/JetDatabase.h"

#include <QString>
#include <QStringList>

// The status texts of hand-made fuellings (table Status). Each call throws jet::Error when
// the table cannot be read or written; the caller reports it.

// The texts as the status window offers them, in table order: "System" once plainly and then
// once per station (in the order of Nr) with the station's short name after it.
QStringList LoadStatusChoices(jet::Database& db);

// Adds a text.
void AddStatusText(jet::Database& db, const QString& text);
// Changes the first row whose text is exactly oldText (case counts, so that "fremdtankung"
// never reaches the row of the fixed "Fremdtankung").
void RenameStatusText(jet::Database& db, const QString& oldText, const QString& newText);
// Deletes every row whose text is exactly text.
void DeleteStatusText(jet::Database& db, const QString& text);
