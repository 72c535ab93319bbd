#pragma once
#include "printing/PrintLayoutDialog.h"

// The print dialog of the staff list, over the staff list's grid: each box and each handed-over field is a column's data field.
class frmPDruck : public PrintLayoutDialog {
    Q_OBJECT
public:
    explicit frmPDruck(ListWindow& list, QWidget* parent = nullptr);
};
