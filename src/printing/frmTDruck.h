#pragma once
#include "printing/PrintLayoutDialog.h"

// The print dialog of the fuelling list. Its boxes and the fields it hands over are the grid
// columns' captions, which name the fuelling fields: the deviation column is bound to no
// field and is found by its caption alone. A column without a caption gets no box.
class frmTDruck : public PrintLayoutDialog {
    Q_OBJECT
public:
    explicit frmTDruck(ListWindow& list, QWidget* parent = nullptr);

protected:
    QString BoxCaption(const ListColumn& column) const override;
    QString HandedName(const ListColumn& column) const override;
};
