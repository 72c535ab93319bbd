#pragma once
#include <QString>
#include <vector>

class QWidget;
namespace jet { class Recordset; }

// One column of a list window's grid as a print dialog offers it.
struct PrintColumnChoice {
    QString field;      // the field printed (the fuelling list gives the column caption)
    qint32 width = 0;   // its width on the screen, twips
    bool ticked = false;
};

// Fills the print field list from the grid's columns in print order: slots 0 to n, n the
// number of columns, the ticked columns from slot 0 on without gaps, then empty slots. No
// ticked column: the warning "Keine Felder zum Audruck gewählt", the list stays as it was,
// and false.
bool FillPrintFieldList(const std::vector<PrintColumnChoice>& columns);
// The report's field list: one empty slot.
void ClearPrintFieldList();

// The rest of the hand-over once a dialog has written its settings: the hourglass (until the
// preview is active), the rows (lists; nullptr for the report), the caption, the page area
// and button bar hidden, the mode, and the preview shown modally at its saved place.
void OpenPrintPreview(QWidget* owner, const QString& mode, const jet::Recordset* rows);
