#pragma once
#include <QDialog>
#include <QList>
#include <deque>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class ListModel;

// The level window: a row per configured level sensor (read button, content, take-over
// button), built by the tank list from the hidden template row (element 0). A read asks the
// sensor through its station; a take-over writes the shown content as the tank's stock into
// the tank list's rows.
class frmInhaltsmessung : public QDialog {
    Q_OBJECT
public:
    // Opened by the tank list, it takes over into the list's rows (TankList).
    explicit frmInhaltsmessung(QWidget* parent = nullptr);

    // Loads element n of the three control arrays from element 0 at the top y (twips),
    // visible, the read button captioned with the sensor's name.
    void LoadRow(int n, int top, const QString& caption);
    // The top of a control in twips.
    static int TopOf(const QWidget* control);
    // The window's height in twips.
    void SetHeightTwips(int twips);
    int HeightTwips() const;

    // Reads sensor n and shows the content in its row. A reading that fails leaves the row
    // as it was.
    void btnReadLevel_Click(int n);
    // Writes the content shown in row n as the stock of the tank named like the row.
    void btnSetValue_Click(int n);

    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    QLabel* lblMessage = nullptr;
    // Element k of each array is the row of sensor k; element 0 is the hidden template.
    QList<QPushButton*> btnReadLevel;
    QList<QLineEdit*> txtLevel;
    QList<QPushButton*> btnSetValue;
    // The tank list's rows that a take-over writes to; nullptr: no tank list.
    ListModel* TankList = nullptr;

private:
    // Runs a click's work, or, while another one is running (a reading waits for its
    // station), after it, in the order of the clicks.
    void RunInTurn(std::function<void()> work);

    QList<bool> read_; // the row shows a content that was measured
    std::deque<std::function<void()>> waiting_;
    bool running_ = false;
};
