/*
 * Asks the station for one staff or vehicle entry and shows the answer in a message box. The four
 * buttons all end in Query, where the flags staff and bySlot choose the box, the highest number
 * allowed and the command letters. A query by database number also puts the slot it learned into
 * the matching slot box, so the long query can follow without typing. While a command waits, the
 * base class locks the buttons through the SetCommandButtonsEnabled override.
 */
#include "service/frmDatenabfrage.h"

#include "link/link_state.h"
#include "link/station_records.h"
#include "platform/Prompt.h"
#include "shell/conversions.h"
#include "shell/input_checks.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Unlike a window with default traits, this one forgets the last abort on closing and reports
// errors as failed data queries.
frmDatenabfrage::frmDatenabfrage(QWidget* maintenance, int commPtr)
    : StationServiceWindow(maintenance, commPtr, {true, ErrorText::DataQuery}, QStringLiteral("Abbrechen"))
{
    setWindowTitle(QStringLiteral("Personal- und Fuhrparkabfrage"));
    chkNotation = new QCheckBox(QStringLiteral("Ausgabe in Hexadezimalzahlen"), this);
    chkNotation->setObjectName(QStringLiteral("chkNotation"));

    auto* grid = new QGridLayout;
    // Button and box are taken by reference, so each call fills the members. The four calls must
    // therefore come before the boxes are watched and the clicks connected.
    const auto row = [&](int at, QPushButton*& button, const char* buttonName, const QString& caption,
                         const QString& toolTip, const char* labelName, const QString& label, QLineEdit*& box,
                         const char* boxName) {
        button = MakeDialogButton(this, buttonName, caption, toolTip);
        box = MakeNamedBox(this, boxName, 8, true);
        grid->addWidget(button, at, 0);
        grid->addWidget(MakeNamedLabel(this, labelName, label), at, 1);
        grid->addWidget(box, at, 2);
    };
    const QString dbNr = QStringLiteral("DB-Nr:");
    const QString statNr = QStringLiteral("Stat-Nr:");
    row(0, btnPersonal, "btnPersonal", QStringLiteral("Personal Kurz"),
        QStringLiteral("Personaldaten über Datenbank ID abfragen"), "lblPID", dbNr, txtPID, "txtPID");
    row(1, btnFuhrpark, "btnFuhrpark", QStringLiteral("Fuhrpark Kurz"),
        QStringLiteral("Fuhrparkdaten über Datenbank ID abfragen"), "lblFID", dbNr, txtFID, "txtFID");
    row(2, btnPnr, "btnPnr", QStringLiteral("Personal Lang"),
        QStringLiteral("Personaldaten über Gerätespeicherplatz abfragen"), "lblPNr", statNr, txtPNr, "txtPNr");
    row(3, btnFNr, "btnFNr", QStringLiteral("Fuhrpark Lang"),
        QStringLiteral("Fuhrparkdaten über Gerätespeicherplatz abfragen"), "lblFNr", statNr, txtFNr, "txtFNr");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAbbrechen);
    buttons->addStretch();
    buttons->addWidget(btnQuit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(lblMessage);
    layout->addWidget(chkNotation);
    layout->addLayout(grid);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (QLineEdit* box : {txtPID, txtFID})
        WatchEntryBox(box, [](QLineEdit* b) { return CheckNumberBox(b, kHighestEntryNumber); });
    for (QLineEdit* box : {txtPNr, txtFNr})
        WatchEntryBox(box, [](QLineEdit* b) { return CheckNumberBox(b, kHighestSlot); });

    connect(btnPersonal, &QPushButton::clicked, this, &frmDatenabfrage::btnPersonal_Click);
    connect(btnFuhrpark, &QPushButton::clicked, this, &frmDatenabfrage::btnFuhrpark_Click);
    connect(btnPnr, &QPushButton::clicked, this, &frmDatenabfrage::btnPnr_Click);
    connect(btnFNr, &QPushButton::clicked, this, &frmDatenabfrage::btnFNr_Click);

    // The controls are found by object name, so these names must match those given to row() and
    // findChild would return null for a misspelt one. They are hidden and not deleted, which keeps
    // the member pointers valid for EnableButtons and DisableButtons.
    if (Shell::IsAtm()) {
        // the station keeps no staff; its "Fuhrpark" entries are the accounts
        for (const char* name : {"btnPersonal", "lblPID", "txtPID", "btnPnr", "lblPNr", "txtPNr"})
            findChild<QWidget*>(QString::fromLatin1(name))->hide();
    }
    FinishLoading();
}

void frmDatenabfrage::DisableButtons()
{
    for (QPushButton* b : {btnPersonal, btnFuhrpark, btnPnr, btnFNr, btnQuit})
        b->setEnabled(false);
}

void frmDatenabfrage::EnableButtons()
{
    for (QPushButton* b : {btnPersonal, btnFuhrpark, btnPnr, btnFNr, btnQuit})
        b->setEnabled(true);
}

// No button is given to AddCommandButton in this window, so the base version would have nothing to
// lock.
void frmDatenabfrage::SetCommandButtonsEnabled(bool enabled)
{
    if (enabled)
        EnableButtons();
    else
        DisableButtons();
}

QString frmDatenabfrage::ShowValue(const QString& field) const
{
    // The leading :: picks the free function; without it the name would find this member.
    return ::ShowValue(field, chkNotation->isChecked());
}

bool frmDatenabfrage::CheckNumberBox(QLineEdit* box, qint64 highest)
{
    const QString text = TrimBlanks(box->text());
    // Set only when trimming changed something, for example " 12 " to "12", so an unchanged text
    // keeps its cursor position.
    if (text != box->text())
        box->setText(text);
    // a larger number would reach another entry than the one asked for: the station is
    // sent only the low digits
    return text.isEmpty() || CheckIntegerRange(text, 0, double(highest));
}

void frmDatenabfrage::btnPersonal_Click()
{
    Query(true, false);
}

void frmDatenabfrage::btnFuhrpark_Click()
{
    Query(false, false);
}

void frmDatenabfrage::btnPnr_Click()
{
    Query(true, true);
}

void frmDatenabfrage::btnFNr_Click()
{
    Query(false, true);
}

void frmDatenabfrage::Query(bool staff, bool bySlot)
{
    Link::AbortRequested = false;
    // For example, staff true and bySlot false give txtPID; staff false and bySlot true give
    // txtFNr.
    QLineEdit* box = staff ? (bySlot ? txtPNr : txtPID) : (bySlot ? txtFNr : txtFID);
    // CheckNumberBox lets an empty box pass, so that it can be left without input; a query needs a
    // number and has to refuse it here.
    if (TrimBlanks(box->text()).isEmpty()) {
        Prompt::message(QStringLiteral("Keine Eingabe"), Prompt::Icon::Warning);
        box->setFocus();
        return;
    }
    // Uses the same limit as the box's own check on losing the focus; the two have to stay in
    // step.
    if (!CheckNumberBox(box, bySlot ? kHighestSlot : kHighestEntryNumber)) {
        ReturnFocusToField(box);
        return;
    }
    // The box is trimmed and range-checked by now, so the conversion works on a number from 0 to
    // the limit.
    const qint64 number = box->text().toLongLong();
    const EntryQuery query = EntryQueryFor(staff, bySlot, Shell::IsAtm());

    const QString letters = EntryQueryLetters(query) + (bySlot ? SlotDigits(number) : ID8(number));
    // The handler captures locals by reference, which holds because it is done before RunCommand
    // returns.
    RunCommand(DataRequest(letters, QStringLiteral("01"), EntryQueryMinLength(query)), [&](const CommandOutcome& outcome) {
        if (outcome.data.isEmpty()) {
            CommunicationFailed();
            return;
        }
        // Tested before completeness, so that an entry the station can't find is not reported as a
        // communication failure.
        if (outcome.letter() == QLatin1String("1")) {
            Prompt::message(QStringLiteral("Im Gerät kann die ID nicht zugeordnet werden"), Prompt::Icon::Warning);
            return;
        }
        if (!EntryQueryReplyComplete(query, outcome.data)) {
            CommunicationFailed();
            return;
        }
        // The notation is read when the reply arrives, so a tick changed after the click still
        // counts.
        const QString text = EntryQueryResultText(query, outcome.data, chkNotation->isChecked());
        // the following long query reads the whole record from the slot the station named
        if (!bySlot)
            (staff ? txtPNr : txtFNr)->setText(SlotBoxText(ReplySlotField(outcome.data)));
        // The slot box is already filled when this message appears.
        Prompt::message(text, Prompt::Icon::None, Prompt::kAppTitle);
    });
}
