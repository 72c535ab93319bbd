#pragma once
#include "printing/PrintLayoutDialog.h"

// The print dialog of the tank list. Four columns of the tank and grade join carry a table
// prefix or name the grade's number; their boxes read "Nr", "Bezeichnung", "SortenNr" and
// "Sorte", while the fields handed over stay the columns' own.
class frmLDruck : public PrintLayoutDialog {
    Q_OBJECT
public:
    explicit frmLDruck(ListWindow& list, QWidget* parent = nullptr);

protected:
    QString BoxCaption(const ListColumn& column) const override;
};
