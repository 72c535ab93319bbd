/*
 * Saves one row through a recordset, passing failures on.
 */
#include "shell/row_store.h"

void StoreRow(jet::Recordset& rs, bool change, const std::function<void(jet::Recordset&)>& write)
{
    if (change)
        rs.Edit();
    else
        rs.AddNew();
    try {
        write(rs);
        rs.Update();
    } catch (...) {
        // Cancels only while an edit is still pending.
        if (rs.editMode() != jet::Recordset::EditMode::None)
            rs.CancelUpdate();
        throw;
    }
    rs.setBookmark(rs.LastModified());
}
