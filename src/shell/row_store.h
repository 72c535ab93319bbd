#pragma once
#include "platform/JetRecordset.h"

#include <functional>

// One save of an editor through its list's recordset: a new row (AddNew) or a change of the
// current row (Edit), the fields written by `write`, then Update; the saved row becomes the
// current row. Should anything fail, the new row or the change is dropped and the error
// reaches the caller.
void StoreRow(jet::Recordset& rs, bool change, const std::function<void(jet::Recordset&)>& write);
