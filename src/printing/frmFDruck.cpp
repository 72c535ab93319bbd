/*
 * Configures the shared print dialog for the vehicle list through constructor constants alone.
 */
#include "printing/frmFDruck.h"

frmFDruck::frmFDruck(ListWindow& list, QWidget* parent)
    : PrintLayoutDialog({QStringLiteral("frmFDruck"), QStringLiteral("F"), QStringLiteral("F"), 2200,
                         QStringLiteral("Fuhrpark"), true},
                        &list, parent)
{
}
