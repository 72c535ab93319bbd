/*
 * Configures the shared export dialog for deliveries, with LieferungenExportRule as its rule.
 */
#include "printing/frmIDatei.h"

frmIDatei::frmIDatei(ListWindow& list, QWidget* parent)
    : ListExportDialog({QStringLiteral("frmIDatei"), QStringLiteral("I"), 5100}, &LieferungenExportRule, list, parent)
{
}
