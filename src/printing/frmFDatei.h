#pragma once
#include "printing/ListExportDialog.h"

// The export dialog of the vehicle list: one box per column of the list's grid, in column order.
class frmFDatei : public ListExportDialog {
    Q_OBJECT
public:
    explicit frmFDatei(ListWindow& list, QWidget* parent = nullptr);
};
