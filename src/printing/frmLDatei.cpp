/*
 * Shows tank columns under their captions and turns each caption back into its query field when a
 * cell is read.
 */
#include "printing/frmLDatei.h"

#include "shell/ListWindow.h"

frmLDatei::frmLDatei(ListWindow& list, QWidget* parent)
    : ListExportDialog({QStringLiteral("frmLDatei"), QStringLiteral("L"), 4100}, &LagerExportRule, list, parent)
{
}

QStringList frmLDatei::BoxCaptions() const
{
    QStringList captions;
    for (const QString& field : ListExportDialog::BoxCaptions())
        captions << LagerExportCaption(field);
    return captions;
}

ExportCell frmLDatei::CellOf(const QString& caption, const jet::Recordset& rows) const
{
    // The value is found by field, the rule by caption.
    return FieldCell(rows, LagerExportField(caption), LagerExportRule(caption));
}
