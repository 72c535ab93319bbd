#pragma once
#include "transactions/fuel_selection.h"

#include <QList>
#include <QString>
#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The controls of the criteria that the fuelling selection and the report's set-up share, by
// their names in both dialogs, which inherit them: the two lists with free text and the
// station's "X", the two text boxes and the ten numbers with their operator buttons. The
// dialogs make the lists, the "X" and the Sorte box themselves and lay them out;
// AddNumberRows makes the rest. This reads and fills them and holds the check a box gets when
// it is left.
struct FuelCriteriaControls {
    QComboBox* lstStation = nullptr;
    QComboBox* lstStatus = nullptr;
    QPushButton* btnKillStation = nullptr;
    QLineEdit* txtSorte = nullptr;
    QLineEdit* txtMenge = nullptr;
    QPushButton* btnMenge = nullptr;
    QLineEdit* txtFahrzeug = nullptr;
    QLineEdit* txtPreis = nullptr;
    QPushButton* btnPreis = nullptr;
    QLineEdit* txtPreisL = nullptr;
    QPushButton* btnPreisL = nullptr;
    QLineEdit* txtFPtr = nullptr;
    QPushButton* btnFPtr = nullptr;
    QLineEdit* txtRabatt = nullptr;
    QPushButton* btnRabatt = nullptr;
    QLineEdit* txtKMStand = nullptr;
    QPushButton* btnKMStand = nullptr;
    QLineEdit* txtKM = nullptr;
    QPushButton* btnKM = nullptr;
    QLineEdit* txtVerbrauch = nullptr;
    QPushButton* btnVerbrauch = nullptr;
    QLineEdit* txtPPtr = nullptr;
    QPushButton* btnPPtr = nullptr;
    QLineEdit* txtSchnitt = nullptr;
    QPushButton* btnSchnitt = nullptr;

    // Rows 3 to 8 of a dialog's criteria grid, made in their tab order: Menge | Kennzeichen
    // (its box over fahrzeugSpan columns), Preis | Preis/L, FPtr | Rabatt, KM-Stand (with the
    // caller's caption) | KM, Verbrauch | PPtr, Schnitt. The controls belong to `parent`.
    // Returns the rows the card-terminal mode does without, KM-Stand's caption first.
    QList<QWidget*> AddNumberRows(QWidget* parent, QGridLayout* grid, QLabel* kmStandCaption, int fahrzeugSpan);

    void ReadCriteria(FuelCriteria& criteria) const;
    void WriteCriteria(const FuelCriteria& criteria) const;
    // Lists and boxes empty, every operator back to "=".
    void ClearCriteria() const;

    // The number boxes in the order of the criteria.
    QList<QLineEdit*> NumberBoxes() const;
    // Whether a box is one of the criteria's text or number boxes.
    bool HoldsCriterion(const QLineEdit* box) const;
    // The check of a box as it is left: blanks at both ends removed; a number checked (Menge,
    // Preis, Verbrauch and Schnitt as decimals "0.00", Preis/L as "0.000", all within 0 to
    // 100000000; the others whole numbers within 0 to 99999999) and written in its format.
    // False after the check's own warning; the entry then stays as typed.
    bool CheckCriterion(QLineEdit* box) const;
};

// An operator button of a number criterion: "=", bold (its dialog advances it to ">", "<" and
// back to "=" through NextOperator).
QPushButton* MakeOperatorButton(QWidget* parent, const char* name);

// One number criterion on a selection's grid: the caption at (row, column), right of it its
// box (named boxName, 30 characters) and its operator button (opName), which a click
// advances. Box and button belong to the caption's parent. Returns the three, for hiding.
QList<QWidget*> AddComparedCriterion(QGridLayout* grid, int row, int column, QLabel* caption, QLineEdit*& box,
                                     const char* boxName, QPushButton*& op, const char* opName);

// Fills the lists of stations and statuses from the fuellings; a failure is reported ("Fehler
// beim Laden des Fensters, Code: " and the reason), and the dialog opens with what could be
// read. Returns what was read, the user columns with it.
TankSelectionChoices FillStationLists(jet::Database& db, QComboBox* station, QComboBox* status);

// Builds a selection condition into sql under the hourglass; a failure empties sql, is
// reported ("Fehler beim Erzeugen der Selektion, Code: " and the reason) and gives false.
bool BuildSelectionInto(QString& sql, const std::function<SelectionSql()>& build);
