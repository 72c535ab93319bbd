#pragma once
#include "platform/JetTypes.h"
#include "shell/ListWindow.h"

class QPushButton;

// The grade list: the grades of table Sorten by number, from which grades are created,
// changed (in the grade editor) and deleted, and which names the tanks holding a grade. It
// belongs to the tank list, which opens it modal: it keeps no layout and no placement, sorts
// nothing and has nothing to do with the main window.
class frmSorten : public ListWindow {
    Q_OBJECT
public:
    explicit frmSorten(QWidget* parent = nullptr);

    // Sets the list's query and fills the window; the buttons stay disabled when it fails.
    void CreateWindowContent();
    QString BuildSQL() override;

    void btnNeu_Click();
    void btnEdit_Click();
    void btnDelete_Click();
    void btnZuordnung_Click();

    QPushButton* btnZuordnung = nullptr;

protected:
    std::vector<ListColumn> MakeColumns() override;
    QString& SortOrder() override;
    QString AscendingOrder(const QString& field) const override;
    QString DescendingOrder(const QString& field) const override;
    QString UnsortedOrder() const override;
    int DefaultColumnWidth(const QString& caption) const override;
    void ColumnsBuilt() override;
    QList<QPushButton*> CommandButtons() const override;
    QList<QPushButton*> LinkCommandButtons() const override;
    void EditCommand() override;
    void DeleteCommand() override;
    // grades are no station's business
    bool NewUsableWhenEmpty() const override { return true; }

private:
    void RunGradeEditor(const QString& mode);
};

// The columns of the grade list: one per field of Sorten whose name does not begin with "#",
// in field order, each captioned with its field name.
std::vector<ListColumn> GradeListColumns(const jet::TableDef& sorten);

// The tank list's "&Sorten": the grade list filled and shown modal in the middle of the
// screen; returns when it has closed.
void ShowGradeList(QWidget* parent);
