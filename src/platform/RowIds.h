#pragma once
#include "platform/PackedInts.h"

namespace jet::detail {

// The row ids of a recordset, in its order.
using RowIds = jet::PackedInts;

} // namespace jet::detail
