#pragma once
#include "printing/PrintLayoutDialog.h"
#include "reports/report_print_settings.h"
#include "reports/report_print_view.h"

#include <memory>

class QCheckBox;
class frmBericht;

// The print dialog of the fuel report: the list print dialog's settings without field boxes
// and word wrap, and two headings on every page (which may name fields of the page's first
// fuelling, the grouping and the date range), the colours of the group and sub-group sum
// rows, and the switches for the totals per group, per grade and a new page after each
// group. Settings are kept in the INI file and as named print presets.
class frmBDruck : public PrintLayoutDialog {
    Q_OBJECT
public:
    explicit frmBDruck(frmBericht& report, QWidget* parent = nullptr);
    ~frmBDruck() override;

    // The settings as the controls hold them, and into the controls.
    ReportPrintLayout CurrentReportLayout() const;
    void ShowReportLayout(const ReportPrintLayout& layout);

    void btnPresetS_Click();
    void btnPresetL_Click();
    // Applies a print preset's value; false after its message.
    bool ApplyPrintPreset(const QString& value);
    void RowColour_Click(int colour);   // ReportPrintLayout::Colour

    QLineEdit* txtUeber1 = nullptr;
    QLineEdit* txtUeber2 = nullptr;
    QCheckBox* chkGUmbruch = nullptr;
    QCheckBox* chkShowSum = nullptr;
    QCheckBox* chkShowSubSum = nullptr;
    std::array<QFrame*, 4> pnlRowColour{};        // pnlGSFarbe, pnlGHFarbe, pnlSSFarbe, pnlSHFarbe
    std::array<QPushButton*, 4> btnRowColour{};   // btnGSFarbe, btnGHFarbe, btnSSFarbe, btnSHFarbe
    QPushButton* btnPresetL = nullptr;
    QPushButton* btnPresetS = nullptr;

protected:
    void LoadSettings() override;
    void StoreSettings() override;
    std::vector<SettingValue> SettingValues() const override;
    bool HandOver() override;

private:
    void buildReportControls();
    // Takes out of a typed text what its stored form cannot hold, and says so.
    void RefuseSeparators(QLineEdit* box, const QString& forbidden);

    frmBericht& report_;
    std::array<BoxFont, 2> headingFonts_;
    std::array<qint32, 4> rowColours_{kWhiteColour, kWhiteColour, kWhiteColour, kWhiteColour};
    std::unique_ptr<ReportGridPrintView> view_;
};
