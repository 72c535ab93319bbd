/*
 * Names both the box and the handed-over field by the grid column's caption, so that the two
 * agree; the rest comes from the shared dialog.
 */
#include "printing/frmTDruck.h"

#include "shell/list_model.h"

frmTDruck::frmTDruck(ListWindow& list, QWidget* parent)
    : PrintLayoutDialog({QStringLiteral("frmTDruck"), QStringLiteral("T"), QStringLiteral("T"), 6200,
                         QStringLiteral("Tankdaten"), false},
                        &list, parent)
{
}

QString frmTDruck::BoxCaption(const ListColumn& column) const { return column.caption; }
QString frmTDruck::HandedName(const ListColumn& column) const { return column.caption; }
