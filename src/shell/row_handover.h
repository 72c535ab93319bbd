#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

// The row a list window hands to its editor, and the fields a print dialog hands to the
// preview: one slot per grid column in column order, then one slot whose name stays empty.
// Slot i names the data field of column i and, for a change, holds that column's value in
// the current row as text (an empty text for Null); for a new row or a selection every value
// is empty. Editors look a field up by its name, never by its slot.
namespace Shell {
extern QStringList RowFieldNames;
extern QStringList RowFieldValues;
}

// Hands an editor an empty row (a new entry): one empty element each.
void ClearRowHandOver();

// A stored value as the hand-over writes it: as the list shows it, except that a zero date
// (day 0, which stands for "no date") is "00:00:00", the text editors recognise it by.
QString HandOverText(const QVariant& value);

// The day of a handed date: a stored date that carries a time of day is handed as the list
// shows it, "dd.mm.yyyy hh:mm:ss"; a box that takes a day alone shows the part before the blank.
QString HandedDay(const QString& value);
