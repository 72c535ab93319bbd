#pragma once
#include "transactions/frmTEdit.h"

struct FuellingSave;

// The editor of one fuelling in the operation mode ATM, where the stations' card terminals
// treat vehicles as accounts: the standard editor without driver, odometer reading,
// kilometres, consumption and deviation. Those fields are neither shown nor written, so a
// fuelling taken over from the standard mode keeps its driver and reading when it is edited
// here. The card-payment flag is a mirror field of the vehicle.
class frmTBEdit : public frmTEdit {
    Q_OBJECT
public:
    explicit frmTBEdit(QWidget* parent = nullptr);

    bool CheckChanges() override;

    // A card fuelling leaves driver and odometer as they are.
    FuellingSave BuildSave(bool changed) override;
};

// Opens the ATM editor as the fuelling list does (see ShowFuelEditor).
int ShowAtmFuelEditor(QWidget* parent, const QString& mode, std::function<void(qint32 nr)> showSavedRow);
