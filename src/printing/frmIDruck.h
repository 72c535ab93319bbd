#pragma once
#include "printing/PrintLayoutDialog.h"

// The print dialog of the delivery list, over the delivery list's grid: each box and each handed-over field is a column's data field.
class frmIDruck : public PrintLayoutDialog {
    Q_OBJECT
public:
    explicit frmIDruck(ListWindow& list, QWidget* parent = nullptr);
};
