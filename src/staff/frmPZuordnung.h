#pragma once
#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
namespace jet {
class Recordset;
}

// The person assigned to a vehicle, read-only: every field of table Personal but the hidden
// ones ("#..."), the user columns as extra locked fields below the fixed ones. The opener sets
// the caption, fills the view with SetTextFields and shows it modal; Esc closes it.
class frmPZuordnung : public QDialog {
    Q_OBJECT
public:
    explicit frmPZuordnung(QWidget* parent = nullptr);

    // Fills the view from the current row of rs, which has every field of the table
    // definition of Personal. Throws (jet::Error) when a field cannot be read; the opener
    // reports it.
    void SetTextFields(jet::Recordset& rs);

    QPushButton* btnQuit = nullptr;
    QLabel* lblNrLabel = nullptr;
    QLabel* lblNr = nullptr;
    QLineEdit* txtAnrede = nullptr;
    QLineEdit* txtVorname = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtGebDatum = nullptr;
    QFrame* pnlCheck = nullptr;
    QCheckBox* chkSperre = nullptr;
    QLineEdit* txtStrasse = nullptr;
    QLineEdit* txtPLZ = nullptr;
    QLineEdit* txtOrt = nullptr;
    QLineEdit* txtCode = nullptr;
    QLineEdit* txtKundenNr = nullptr;
    QLineEdit* txtTelefon1 = nullptr;
    QLineEdit* txtTelefon2 = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLineEdit* txtTermin1 = nullptr;
    QLineEdit* txtGrund1 = nullptr;
    QLineEdit* txtTermin2 = nullptr;
    QLineEdit* txtGrund2 = nullptr;
    QLineEdit* txtNotiz = nullptr;
    QFrame* pnlGruppe = nullptr;
    QList<QCheckBox*> chkGruppe;
    // Index 0 is the hidden template of the user columns' pairs.
    QList<QLineEdit*> txtFeld;
    QList<QLabel*> lblFeld;

    // The fields shown at the last filling, in table order.
    QStringList ShownFields;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* boxOf(const QString& field) const;
};
