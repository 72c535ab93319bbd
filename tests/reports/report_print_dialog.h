#pragma once
#include "printing/font_dialogs.h"
#include "reports/frmBDruck.h"

#include <QString>

// The report's print dialog as the print tests fill it: headings with placeholders, header
// and footer texts, a colour of its own for each of the four row kinds (none white on white)
// and a grey head shading, each chosen through the dialog's own colour buttons.
inline void FillReportPrintDialog(frmBDruck& d)
{
    d.txtUeber1->setText(QStringLiteral("Tankungen von Fahrzeug %Fahrzeug%"));
    d.txtUeber2->setText(QStringLiteral("Gliederung: %Gliederung%, %DatumVon% bis %DatumBis%"));
    d.txtKopfL->setText(QStringLiteral("Quorvel"));
    d.txtKopfR->setText(QStringLiteral("Bericht vom %d"));
    d.txtFussR->setText(QStringLiteral("Seite %s"));
    const qint32 colours[] = {0x000080, 0xC0E0FF, 0x004000, 0xD0FFD0};
    for (int i = 0; i < 4; ++i) {
        SetColourDialogRunner([&](qint32, QWidget*) { return colours[i]; });
        d.RowColour_Click(i);
    }
    SetColourDialogRunner([](qint32, QWidget*) { return qint32(0xE0E0E0); });
    d.btnKopfschattierung_Click();
}
