#pragma once
#include <QDialog>
#include <vector>

class QKeyEvent;

class QLabel;
class QPushButton;
class QTableWidget;

// The delivery statistics: the deliveries of the delivery list's current query summed per
// grade (quantity and value) with a total, computed once when the window opens.
class frmLStatistik : public QDialog {
    Q_OBJECT
public:
    explicit frmLStatistik(QWidget* parent = nullptr);

    // Computes the sums and fills the grid.
    void ProcessData();
    // The grid as text on the clipboard.
    void btnAblage_Click();
    // The grid's rows as text, row by row.
    std::vector<std::vector<QString>> GridTexts() const;
    // The row heights in twips as the grid was given them.
    std::vector<int> RowHeightsTwips;

    QPushButton* btnClose = nullptr;
    QPushButton* btnAblage = nullptr;
    QTableWidget* grdData = nullptr;
    QLabel* lblMessage = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitNameColumn();
};
