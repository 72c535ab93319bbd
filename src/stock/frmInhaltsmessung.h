#pragma once
#include <QDialog>
#include <QList>

class QLineEdit;
class QPushButton;

// The level window: a row per configured level sensor (read button, content, take-over
// button), built by the tank list from the hidden template row (element 0).
class frmInhaltsmessung : public QDialog {
    Q_OBJECT
public:
    explicit frmInhaltsmessung(QWidget* parent = nullptr);

    // Loads element n of the three control arrays from element 0 at the top y (twips),
    // visible, the read button captioned with the sensor's name.
    void LoadRow(int n, int top, const QString& caption);
    // The top of a control in twips.
    static int TopOf(const QWidget* control);
    // The window's height in twips.
    void SetHeightTwips(int twips);
    int HeightTwips() const;

    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    // Element k of each array is the row of sensor k; element 0 is the hidden template.
    QList<QPushButton*> btnReadLevel;
    QList<QLineEdit*> txtLevel;
    QList<QPushButton*> btnSetValue;
};
