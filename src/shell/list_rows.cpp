/*
 * Guards commands that need a current row, and finds a new current row once one was deleted.
 */
#include "shell/list_rows.h"

#include "platform/JetRecordset.h"
#include "platform/Prompt.h"
#include "shell/ListWindow.h"

bool UsableRowOrWarn(const ListWindow& list)
{
    if (list.GridUsable() && list.datDaten->hasRecordset() && list.datDaten->recordCount() >= 1)
        return true;
    Prompt::message(QStringLiteral("Ungültige Auswahl"), Prompt::Icon::Warning);
    return false;
}

void MoveAfterDelete(jet::Recordset& rs)
{
    if (rs.RecordCount() < 1)
        return;
    if (rs.IsBOF()) {
        rs.MoveFirst();
        return;
    }
    // Stepping back from the first row lands before it, hence the second test.
    rs.MovePrevious();
    if (rs.IsBOF())
        rs.MoveFirst();
}
