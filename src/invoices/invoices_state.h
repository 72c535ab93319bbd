#pragma once
#include <QStringList>

// Program-wide state of the invoices.
namespace Invoices {
// The fields of Personal and Tankdaten shown as columns of the invoice run's grids, in table
// order (the run window builds them from the user's field choice).
extern QStringList PersonalRowFieldNames;
extern QStringList InvoiceTankFieldNames;
// The inputs of the invoice selection, entries 0 to 100: address and fuelling criteria. The
// run window keeps entries 0 to 50 in the INI file between runs.
extern QStringList PFieldValues;
extern QStringList FFieldValues;
}
