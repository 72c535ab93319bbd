#pragma once
#include "stock/delivery_store.h"

#include <QString>

// The delivery selection: the boxes of the delivery dialog in its selection mode as the
// delivery list's query. The texts are LIKE patterns as typed (the database's wildcards
// work); the price as its check wrote it ("1,500"), the quantity a whole number, the date
// "dd.mm.yyyy"; an empty box and no grade add no condition.

// " SELECT * FROM Lieferungen WHERE " and the conditions joined by " AND ", in the order of
// the boxes; empty when nothing is filled. Quotes inside a text are doubled, so that an
// apostrophe selects instead of breaking the query. A price or quantity that is no number
// throws std::invalid_argument instead of reaching the SQL.
QString DeliverySelectionSql(const DeliveryEntry& criteria);
