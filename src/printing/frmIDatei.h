#pragma once
#include "printing/ListExportDialog.h"

// The export dialog of the delivery list: one box per field of the list's grid.
class frmIDatei : public ListExportDialog {
    Q_OBJECT
public:
    explicit frmIDatei(ListWindow& list, QWidget* parent = nullptr);
};
