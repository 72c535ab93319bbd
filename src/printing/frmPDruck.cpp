/*
 * Sets the shared print dialog up for the staff list; its behaviour is inherited.
 */
#include "printing/frmPDruck.h"

frmPDruck::frmPDruck(ListWindow& list, QWidget* parent)
    : PrintLayoutDialog({QStringLiteral("frmPDruck"), QStringLiteral("P"), QStringLiteral("P"), 3200,
                         QStringLiteral("Personal"), false},
                        &list, parent)
{
}
