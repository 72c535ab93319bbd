#pragma once

class ListWindow;
namespace jet { class Recordset; }

// The rules every list window applies to its current row.

// True when the list shows a row that a command can work on (the grid enabled and visible,
// at least one row); otherwise "Ungültige Auswahl" and false.
bool UsableRowOrWarn(const ListWindow& list);

// After the current row of a list's recordset was deleted: the row before it becomes current,
// the new first row when the deleted one was the first; nothing when no row is left.
void MoveAfterDelete(jet::Recordset& rs);
