/*
 * Clears the vehicle references and deletes the list's current row as one unit; nr must be the
 * number of that row.
 */
#include "staff/staff_delete.h"

#include "platform/JetDatabase.h"
#include "platform/JetError.h"
#include "shell/list_model.h"

void DeleteStaffRow(jet::Database& db, ListModel& list, qint32 nr)
{
    db.BeginTrans();
    try {
        db.Execute(QStringLiteral("UPDATE Fuhrpark SET [#PPtr] = Null WHERE [#PPtr] = ?"), {nr});
        list.DeleteCurrent();
        db.CommitTrans();
    } catch (...) {
        // A jet::Error from the rollback is dropped so that the first failure reaches the caller.
        try {
            db.Rollback();
        } catch (const jet::Error&) {
        }
        throw;
    }
}
