/*
 * Creates the shared lists, the criteria presized so that index 100 exists.
 */
#include "invoices/invoices_state.h"

namespace Invoices {
QStringList PersonalRowFieldNames;
QStringList InvoiceTankFieldNames;
QStringList PFieldValues(101);
QStringList FFieldValues(101);
}
