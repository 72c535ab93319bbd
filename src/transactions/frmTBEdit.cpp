/*
 * Narrows the standard fuelling editor to the ATM mode. The constructor sets the switches that the
 * base class reads in its handlers and hides the driver and odometer widgets; CheckChanges then
 * asks only for the fields that remain. The save consists of the common part alone, marked as an
 * ATM fuelling.
 */
#include "transactions/frmTBEdit.h"

#include "link/fuel_figures.h"
#include "platform/Prompt.h"
#include "shell/conversions.h"
#include "shell/shell_state.h"
#include "shell/ini_access.h"
#include "shell/window_utils.h"
#include "transactions/transactions_state.h"
#include "transactions/fuel_save.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// A required box: trimmed in place, a warning and the focus when it is empty.
bool filled(QLineEdit* box, const QString& name)
{
    // Trimming comes first, so a box holding only blanks counts as empty.
    box->setText(TrimBlanks(box->text()));
    if (!box->text().isEmpty())
        return true;
    Warn(QStringLiteral("Das Feld '%1' muß ausgefüllt werden").arg(name));
    box->setFocus();
    return false;
}

// A label cannot be typed into, so the focus goes to the button that fills it, or stays where it
// is when `focus` is null.
bool filled(QLabel* label, const QString& name, QWidget* focus)
{
    if (!label->text().isEmpty())
        return true;
    Warn(QStringLiteral("Das Feld '%1' muß ausgefüllt werden").arg(name));
    if (focus)
        focus->setFocus();
    return false;
}

} // namespace

frmTBEdit::frmTBEdit(QWidget* parent)
    : frmTEdit(parent)
{
    setObjectName(QStringLiteral("frmTBEdit"));
    // The base constructor has already run, but its checks and its help button read these members
    // only when they are used, so the values set here still count.
    HelpContextNumber = 6320;
    DiscountMinimum = -9999;
    FocusAwayAfterGrade = false;
    DriverAndOdometer = false;
    // The card terminals know neither drivers nor odometer readings: everything about
    // them stays out of sight, static captions included.
    QList<QWidget*> absent{lblPersonal, lblPNr,     btnPNr,          txtKMStand,      lblKM,
                           lblKMlbl,    lblVerbrauch, lblVerbrauchlbl, lblSchnitt,      lblSchnittlbl,
                           lblUeberlauf, lblLast,   lblKMStandDavor, lblKMStandDanach, lblVerbrauchDanach,
                           lblKMDanach};
    for (QRadioButton* o : optKM)
        absent << o;
    const QStringList absentCaptions{QStringLiteral("Personal"), QStringLiteral("PNr"), QStringLiteral("KM-Stand"),
                                     QStringLiteral("Verbrauch"), QStringLiteral("KM")};
    // The plain captions have no object name and are found by their text, in the two neighbour
    // panels as well. A caption reworded in frmTEdit::buildWindow has to be reworded here too.
    for (QLabel* l : findChildren<QLabel*>()) {
        if (l->objectName().isEmpty() && absentCaptions.contains(l->text()))
            absent << l;
    }
    for (QWidget* w : absent)
        w->hide();
}

bool frmTBEdit::CheckChanges()
{
    // The chain ends at the first empty field, so the user gets one warning at a time.
    if (!filled(txtDatum, QStringLiteral("Datum")) || !filled(txtZeit, QStringLiteral("Zeit"))
        || !filled(txtMenge, QStringLiteral("Menge")) || !filled(lblFahrzeug, QStringLiteral("Fahrzeug"), btnFNr)
        || !filled(lblFNr, QStringLiteral("Fahrzeug Nr"), btnFNr) || !filled(lblStatus, QStringLiteral("Status"), btnStatus))
        return false;
    QWidget* gradeFocus = nullptr;
    // isHidden asks whether the button itself was hidden, and so gives the right answer even while
    // the window is not on screen.
    if (!btnStation->isHidden())
        gradeFocus = btnStation;
    else if (!btnSorte->isHidden())
        gradeFocus = btnSorte;
    return filled(lblSorte, QStringLiteral("Sorte"), gradeFocus);
}

FuellingSave frmTBEdit::BuildSave(bool changed)
{
    // Driver, odometer and consumption are added by frmTEdit::BuildSave, which is deliberately not
    // called here.
    FuellingSave s = BuildCommonSave(changed);
    s.atm = true;
    return s;
}

int ShowAtmFuelEditor(QWidget* parent, const QString& mode, std::function<void(qint32 nr)> showSavedRow)
{
    return RunFuelEditor<frmTBEdit>(parent, mode, std::move(showSavedRow));
}
