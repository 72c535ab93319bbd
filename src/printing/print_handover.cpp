/*
 * Carries a print dialog's choices over to the preview. The ticked columns become two parallel
 * program-wide lists of names and widths, while rows, mode and busy cursor are set directly on the
 * preview form. The field list therefore has to be in place before the preview opens.
 */
#include "printing/print_handover.h"

#include "platform/Prompt.h"
#include "printing/frmPDVorschau.h"
#include "printing/printing_state.h"
#include "platform/PrintPreview.h"
#include "shell/BusyCursor.h"
#include "shell/ini_access.h"

#include <QFrame>

bool FillPrintFieldList(const std::vector<PrintColumnChoice>& columns)
{
    QStringList names;
    std::vector<qint32> widths;
    for (const PrintColumnChoice& c : columns)
        if (c.ticked) {
            names << c.field;
            widths.push_back(c.width);
        }
    if (names.isEmpty()) {
        Prompt::message(QStringLiteral("Keine Felder zum Audruck gewählt"), Prompt::Icon::Warning);
        return false;
    }
    // Three columns with two ticked give two filled and two empty slots, four in all.
    while (names.size() < qsizetype(columns.size()) + 1) {
        names << QString();
        widths.push_back(0);
    }
    Printing::RowFieldNames = names;
    Printing::PrintColumnWidths = widths;
    return true;
}

void ClearPrintFieldList()
{
    Printing::RowFieldNames = QStringList{QString()};
    Printing::PrintColumnWidths = {0};
}

void OpenPrintPreview(QWidget* owner, const QString& mode, const jet::Recordset* rows)
{
    // Declared before the preview, so it is destroyed after it and OpenerPointer stays valid for
    // the form's whole life.
    BusyCursor busy;
    frmPDVorschau preview(owner);
    preview.OpenerPointer = &busy;
    if (rows)
        preview.rs = rows;
    preview.setWindowTitle(QStringLiteral("Quorvel 3-Druckvorschau"));
    preview.VSPrinter->hide();
    preview.pnlButtons->hide();
    preview.Mode = mode;
    ShowFormAtSavedPosition(&preview, QStringLiteral("PDVorschau"), true);
}
