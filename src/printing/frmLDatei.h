#pragma once
#include "printing/ListExportDialog.h"

// The export dialog of the tank list: one box per column of the list's grid, four of them
// named as the grid heads them (Nr, Bezeichnung, SortenNr, Sorte) and read from the tank
// query under their qualified names.
class frmLDatei : public ListExportDialog {
    Q_OBJECT
public:
    explicit frmLDatei(ListWindow& list, QWidget* parent = nullptr);

protected:
    QStringList BoxCaptions() const override;
    ExportCell CellOf(const QString& caption, const jet::Recordset& rows) const override;
};
