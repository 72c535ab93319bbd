/*
 * Adapts the shared list export to the fuelling list: the boxes follow the grid's captions, two of
 * them get cell writers of their own, and the others fall back to the base class. PrepareExport
 * loads the grade numbers that the SortenNr cells read, so it has to run before a row is written.
 */
#include "printing/frmTDatei.h"

#include "platform/Cp1252.h"
#include "platform/JetRecordset.h"
#include "shell/ListWindow.h"
#include "shell/shell_state.h"
#include "transactions/frmTankDaten.h"

frmTDatei::frmTDatei(ListWindow& list, QWidget* parent)
    : ListExportDialog({QStringLiteral("frmTDatei"), QStringLiteral("T"), 6100}, &TankdatenExportRule, list, parent)
{
}

QStringList frmTDatei::BoxCaptions() const
{
    QStringList captions;
    for (const ListColumn& column : list_.datDaten->columns()) {
        if (column.caption.isEmpty())
            continue;
        captions << column.caption;
        if (column.caption == u"Sorte")
            captions << QStringLiteral("SortenNr");
    }
    return captions;
}

void frmTDatei::PrepareExport() { grades_ = GradeNumbers(Shell::MainDatabase); }

ExportCell frmTDatei::CellOf(const QString& caption, const jet::Recordset& rows) const
{
    if (caption == u"Schnitt") {
        // The positions are found once per export and captured by value, since the writer is
        // called after this function has returned.
        const int schnitt = ExportFieldIndex(rows, caption);
        const int overflow = ExportFieldIndex(rows, QStringLiteral("#Overflow"));
        return [schnitt, overflow](const QVariant* row, QByteArray& out) {
            AppendDeviation(row[schnitt], row[overflow], out);
        };
    }
    if (caption == u"SortenNr") {
        const int sorte = ExportFieldIndex(rows, QStringLiteral("Sorte"));
        // Holds this, so the dialog must outlive the writer.
        return [this, sorte](const QVariant* row, QByteArray& out) {
            Cp1252::appendEncoded(grades_.numberOf(row[sorte]), out);
        };
    }
    return ListExportDialog::CellOf(caption, rows);
}

void ExportFuellingList(frmTankDaten& list)
{
    frmTDatei dialog(list, &list);
    OpenListExport(list, dialog);
}
