#pragma once
#include "shell/ListWindow.h"

class frmInhaltsmessung;
class frmStart;

// The tank list: the tanks of table Lager with their grades, all of them or those below
// their reorder level, from which tanks are created, changed and deleted, and the grades,
// deliveries, level readings and station assignment are reached.
class frmLager : public ListWindow {
    Q_OBJECT
public:
    explicit frmLager(QWidget* parent = nullptr);

    // Sets the window up and fills it: all tanks, or with OnlyBelowMeldestand the tanks
    // whose stock is below their reorder level.
    void CreateWindowContent(bool OnlyBelowMeldestand);
    void EnableButtons() override;
    void DisableButtons() override;
    QString BuildSQL() override;

    void btnNeu_Click();
    void btnEdit_Click();
    void btnDelete_Click();
    void btnZuordnung_Click();
    void btnSorten_Click();
    void btnLieferungen_Click();
    void btnLevels_Click();
    // The rows of the level window, one per configured sensor, below its template.
    void BuildLevelWindow(frmInhaltsmessung& window);

    QPushButton* btnSorten = nullptr;
    QPushButton* btnLieferungen = nullptr;
    QPushButton* btnZuordnung = nullptr;
    QPushButton* btnLevels = nullptr;
    bool LevelSensorsConfigured = false;

protected:
    std::vector<ListColumn> MakeColumns() override;
    void PrintCommand() override;
    QString& SortOrder() override;
    QString SortField(int column) const override;
    QString AscendingOrder(const QString& field) const override;
    QString DescendingOrder(const QString& field) const override;
    QString UnsortedOrder() const override;
    QString CellText(int row, int column, const QVariant& value) override;
    QColor CellColour(int row, int column, const QVariant& value) override;
    int DefaultColumnWidth(const QString& caption) const override;
    QList<QPushButton*> CommandButtons() const override;
    void EditCommand() override;
    void DeleteCommand() override;
    // only who may change the tanks adds one
    bool NewUsableWhenEmpty() const override { return MayChangeTanks(); }
    void ExportCommand() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool MayChangeTanks() const;
};

// Plugs the tank list into the main window's buttons "btnLager" and "btnMeldestand".
void RegisterTankList(frmStart& start);
