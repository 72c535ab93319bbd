/*
 * Configures the shared export dialog for vehicles, with FuhrparkExportRule deciding per column.
 */
#include "printing/frmFDatei.h"

frmFDatei::frmFDatei(ListWindow& list, QWidget* parent)
    : ListExportDialog({QStringLiteral("frmFDatei"), QStringLiteral("F"), 2100}, &FuhrparkExportRule, list, parent)
{
}
