#pragma once
#include "printing/PrintLayoutDialog.h"

// The print dialog of the vehicle list, over the vehicle list's grid: each box and each handed-over field is a column's data field; its header fonts are stored with a blank after them.
class frmFDruck : public PrintLayoutDialog {
    Q_OBJECT
public:
    explicit frmFDruck(ListWindow& list, QWidget* parent = nullptr);
};
