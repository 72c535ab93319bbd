#pragma once
#include "printing/ListExportDialog.h"

class frmTankDaten;

// The export dialog of the fuelling list: one box per captioned column of the list's grid,
// and after "Sorte" the grade's number "SortenNr", looked up in table Sorten by the
// fuelling's grade name. Schnitt carries the fuelling's tolerance mark.
class frmTDatei : public ListExportDialog {
    Q_OBJECT
public:
    explicit frmTDatei(ListWindow& list, QWidget* parent = nullptr);

protected:
    QStringList BoxCaptions() const override;
    ExportCell CellOf(const QString& caption, const jet::Recordset& rows) const override;
    void PrepareExport() override;

private:
    GradeNumbers grades_;
};

// The fuelling list's "&Datei", which the program's wiring plugs into the list.
void ExportFuellingList(frmTankDaten& list);
