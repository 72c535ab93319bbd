#pragma once
#include "printing/report_print.h"

#include <QMetaObject>

class frmBericht;
namespace Reports { class ReportGridModel; }

// The report of the report window as its printout reads it: the shown columns in the order
// the user sees them (the marker and the Nr column left out) with their widths and
// alignment, and every row of the grid, the sum rows included, also while "Nur Summen"
// hides the fuellings on the screen.
class ReportGridPrintView : public ReportPrintView {
public:
    ~ReportGridPrintView() override;
    explicit ReportGridPrintView(const frmBericht& report);
    // A grid with its columns in key order, each as wide as given (twips).
    ReportGridPrintView(const Reports::ReportGridModel& grid, qint32 width);
    int rowCount() const override;
    QString marker(int row) const override;
    qint64 nr(int row) const override;
    QString cellText(int row, int key) const override;
    bool reloaded() const override { return reloaded_; }
    bool holdsAmounts() const override;
    std::optional<FuellingAmounts> amountsRead(int row) const override;
    jet::ChangeStamp readStamp() const override;

private:
    void watchReloads();
    const Reports::ReportGridModel& grid_;
    bool reloaded_ = false;
    QMetaObject::Connection watch_;
};
