/*
 * Opens the shared list export dialog with the staff list's export rule.
 */
#include "printing/frmPDatei.h"

frmPDatei::frmPDatei(ListWindow& list, QWidget* parent)
    : ListExportDialog({QStringLiteral("frmPDatei"), QStringLiteral("P"), 3100}, &PersonalExportRule, list, parent)
{
}
