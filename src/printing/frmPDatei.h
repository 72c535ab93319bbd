#pragma once
#include "printing/ListExportDialog.h"

// The export dialog of the staff list: one box per field of the list's grid.
class frmPDatei : public ListExportDialog {
    Q_OBJECT
public:
    explicit frmPDatei(ListWindow& list, QWidget* parent = nullptr);
};
