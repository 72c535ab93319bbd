/*
 * Configures the shared print dialog for the delivery list through constructor constants alone.
 */
#include "printing/frmIDruck.h"

frmIDruck::frmIDruck(ListWindow& list, QWidget* parent)
    : PrintLayoutDialog({QStringLiteral("frmIDruck"), QStringLiteral("I"), QStringLiteral("I"), 5200,
                         QStringLiteral("Lieferungen"), false},
                        &list, parent)
{
}
