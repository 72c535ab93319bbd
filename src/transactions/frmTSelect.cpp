/*
 * Collects the criteria for the fuelling list and turns them into one condition. The constructor
 * builds the controls, restores the remembered entries and then shows the marks of a staff or
 * vehicle link. Entries travel between controls, program state and condition builder as one
 * TankSelectionEntries; Weiter checks the texts, stores them and builds sql. The link buttons work
 * outside that path: they change the numbers in Shell and the caller's join at once, and
 * keepMarksWithTheJoin then hides a mark the join no longer backs.
 */
#include "transactions/frmTSelect.h"

#include "platform/JetDatabase.h"
#include "platform/Prompt.h"
#include "shell/conversions.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/input_checks.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "transactions/fuel_pickers.h"
#include "transactions/transactions_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 6400;

QLineEdit* box(QWidget* parent, const char* name, int maxLength = 30)
{
    return MakeNamedBox(parent, name, maxLength);
}

// The default behind PickFromList. When no chooser is installed it returns -1 and a query without
// WHERE, which afterLink treats as no link at all.
frmTSelect::ListPick pickFromList(QWidget* parent, bool staff)
{
    if (staff) {
        // the staff list's selection, or else the person highlighted there last
        if (!Transactions::OpenStaffChooser)
            return {-1, QStringLiteral("SELECT * FROM Personal ")};
        const StaffListPick pick = Transactions::OpenStaffChooser(parent, QStringLiteral("frmTSelect"));
        Shell::SelectPersonalNr = pick.highlighted;
        return {pick.highlighted, pick.listSql};
    }
    // the vehicle list's selection, or else the vehicle highlighted there last
    if (!Transactions::OpenVehicleChooser)
        return {-1, QStringLiteral("SELECT * FROM Fuhrpark ")};
    const VehicleListPick pick = Transactions::OpenVehicleChooser(parent, QStringLiteral("frmTSelect"));
    Shell::SelectFuhrparkNr = pick.highlighted;
    return {pick.highlighted, pick.listSql};
}

} // namespace

frmTSelect::frmTSelect(QString& join, QWidget* parent)
    : SelectionDialog(parent)
    , join_(join)
{
    setObjectName(QStringLiteral("frmTSelect"));
    PickFromList = [this](bool staff) { return pickFromList(this, staff); };
    // Must be set before buildWindow, which decides by it which controls are hidden.
    atm_ = Shell::IsAtm();
    buildWindow();
    ApplyGlobalFont(this);
    LoadValues();
    // LoadValues may have left a mark visible with its initial text "SQL". A number held in Shell
    // replaces that text, and keepMarksWithTheJoin then hides a mark still reading "SQL" unless
    // the join belongs to its side.
    if (Shell::SelectPersonalNr != -1) {
        lblP->setText(QString::number(Shell::SelectPersonalNr));
        lblP->show();
    }
    if (Shell::SelectFuhrparkNr != -1) {
        lblF->setText(QString::number(Shell::SelectFuhrparkNr));
        lblF->show();
    }
    keepMarksWithTheJoin();
}

void frmTSelect::buildWindow()
{
    btnQuit = MakeDialogButton(this, "btnQuit", QStringLiteral("&Weiter"), QStringLiteral("Änderungen sichern, Fenster schließen"));
    btnAbbrechen = MakeDialogButton(this, "btnAbbrechen", QStringLiteral("&Abbrechen"),
                          QStringLiteral("Änderungen verwerfen, Fenster schließen"));
    btnHelp = MakeDialogButton(this, "btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"));
    connect(btnQuit, &QPushButton::clicked, this, &frmTSelect::Weiter);
    connect(btnAbbrechen, &QPushButton::clicked, this, &frmTSelect::Abbrechen);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kHelpContext); });

    // The controls are made row by row, left column before right, as the dialog reads: the
    // order they are made in is the order Tab takes through them.
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        return c;
    };
    lstStation = combo("lstStation");
    btnKillStation = MakeDialogButton(this, "btnKillStation", QStringLiteral("X"), QStringLiteral("Vorhandene Einträge entfernen"));
    btnPersonal = MakeDialogButton(this, "btnPersonal", QStringLiteral("Personal"), QStringLiteral("Verknüpfung mit Personal herstellen"));
    btnPX = MakeDialogButton(this, "btnPX", QStringLiteral("X"), QStringLiteral("Verknüpfung mit Personal entfernen"));
    lstStatus = combo("lstStatus");
    btnFuhrpark = MakeDialogButton(this, "btnFuhrpark", QStringLiteral("Fuhrpark"), QStringLiteral("Verknüpfung mit Fuhrpark herstellen"));
    btnFX = MakeDialogButton(this, "btnFX", QStringLiteral("X"), QStringLiteral("Verknüpfung mit Fuhrpark entfernen"));
    for (QLabel** mark : {&lblP, &lblF}) {
        *mark = MakeNamedLabel(this, mark == &lblP ? "lblP" : "lblF", QStringLiteral("SQL"));
        SetTextColour(*mark, Qt::red);
        (*mark)->hide();
    }
    connect(btnKillStation, &QPushButton::clicked, this, &frmTSelect::ClearEntries);
    // A box with refused text normally takes the focus back. These two buttons are exempt, so the
    // user can still cancel or clear the entries without first correcting the text.
    ExemptFromFieldChecks(btnAbbrechen);
    ExemptFromFieldChecks(btnKillStation);
    connect(btnPersonal, &QPushButton::clicked, this, &frmTSelect::LinkPersonal);
    connect(btnFuhrpark, &QPushButton::clicked, this, &frmTSelect::LinkFuhrpark);
    connect(btnPX, &QPushButton::clicked, this, &frmTSelect::UnlinkPersonal);
    connect(btnFX, &QPushButton::clicked, this, &frmTSelect::UnlinkFuhrpark);

    auto* g = new QGridLayout;
    auto label = [this](const QString& caption) { return MakeRightLabel(this, caption); };
    g->addWidget(label(QStringLiteral("Station")), 0, 0);
    g->addWidget(lstStation, 0, 1);
    g->addWidget(btnKillStation, 0, 2);
    auto* links = new QHBoxLayout;
    links->addWidget(btnPersonal);
    links->addWidget(btnPX);
    links->addWidget(lblP);
    g->addLayout(links, 0, 4, 1, 2);
    g->addWidget(label(QStringLiteral("Status")), 1, 0);
    g->addWidget(lstStatus, 1, 1);
    auto* links2 = new QHBoxLayout;
    links2->addWidget(btnFuhrpark);
    links2->addWidget(btnFX);
    links2->addWidget(lblF);
    g->addLayout(links2, 1, 4, 1, 2);
    txtSorte = box(this, "txtSorte");
    g->addWidget(label(QStringLiteral("Sorte")), 2, 0);
    g->addWidget(txtSorte, 2, 1);
    chkBKBezahlung = new QCheckBox(QStringLiteral("BK-Bezahlung"), this);
    chkBKBezahlung->setObjectName(QStringLiteral("chkBKBezahlung"));
    g->addWidget(chkBKBezahlung, 2, 4, 1, 2);
    // The returned widgets are the rows that make sense in the standard mode; together with
    // chkOverflow they are hidden in the mode ATM.
    QList<QWidget*> standardOnly = AddNumberRows(this, g, label(QStringLiteral("KM-Stand")), 1);
    chkOverflow = new QCheckBox(QStringLiteral("Schnitt Toleranz überschritten"), this);
    chkOverflow->setObjectName(QStringLiteral("chkOverflow"));
    standardOnly << chkOverflow;
    g->addWidget(chkOverflow, 8, 4, 1, 2);

    QList<QLineEdit*> checked = NumberBoxes();
    checked << txtSorte << txtFahrzeug;
    for (QLineEdit* b : checked)
        WatchEntry(b);

    // The hidden template pair takes index 0 of lblFeld and txtFeld and row 0 of the grid. User
    // column i therefore belongs to txtFeld[i + 1]: the first name, userFieldNames_[0], goes with
    // txtFeld[1].
    userLayout_ = new QGridLayout;
    auto* lblTemplate = MakeNamedLabel(this, "lblFeld");
    auto* txtTemplate = box(this, "txtFeld", 80);
    lblTemplate->hide();
    txtTemplate->hide();
    lblFeld << lblTemplate;
    txtFeld << txtTemplate;
    userLayout_->addWidget(lblTemplate, 0, 0);
    userLayout_->addWidget(txtTemplate, 0, 1);

    // in the mode ATM there are neither drivers nor odometer readings; the user columns move up
    if (atm_) {
        for (QWidget* w : standardOnly)
            w->hide();
        btnPersonal->hide();
        btnPX->hide();
    } else {
        chkBKBezahlung->hide();
    }

    auto* top = new QHBoxLayout;
    top->addWidget(btnQuit);
    top->addWidget(btnAbbrechen);
    top->addWidget(btnHelp);
    top->addStretch();
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(g);
    main->addLayout(userLayout_);
    // The window follows its layout's size hint, so it grows with the user column rows that
    // LoadValues adds later; the user cannot resize it.
    main->setSizeConstraint(QLayout::SetFixedSize);
}

void frmTSelect::LoadValues()
{
    userFieldNames_.clear();
    // Removes the user rows of an earlier load so that LoadValues can run again. It counts down so
    // that takeAt does not shift entries still to be visited, and stops at 1 to keep the template.
    for (int i = txtFeld.size() - 1; i >= 1; --i) {
        delete txtFeld.takeAt(i);
        delete lblFeld.takeAt(i);
    }
    // the dialog still opens, with what it could read, and can be left
    const TankSelectionChoices choices = FillStationLists(Shell::MainDatabase, lstStation, lstStatus);
    // Filling the lists must not leave a station or status chosen, as that would count as a
    // criterion. Remembered entries are put back at the end of this method.
    lstStation->setCurrentIndex(-1);
    lstStation->setEditText(QString());
    lstStatus->setCurrentIndex(-1);
    lstStatus->setEditText(QString());

    for (const QString& name : choices.userFields) {
        // the store keeps 51 entries; further user columns are not offered
        if (userFieldNames_.size() >= Transactions::TankSelectionUserValues.size())
            break;
        // Serves as the grid row and equals the index the new pair gets in lblFeld and txtFeld;
        // the first user column gets 1, below the template.
        const int n = int(userFieldNames_.size()) + 1;
        auto* l = MakeNamedLabel(this, "lblFeld", name);
        auto* t = box(this, "txtFeld", 80);
        WatchEntry(t);
        userLayout_->addWidget(l, n, 0);
        userLayout_->addWidget(t, n, 1);
        lblFeld << l;
        txtFeld << t;
        userFieldNames_ << name;
    }

    // Starting from Entries() gives e one user field per row just made, so the loop below can
    // index it. User texts are matched by position, and value(i) gives an empty text where nothing
    // is stored.
    TankSelectionEntries e = Entries();
    RestoreSelectionSlots(Transactions::TankSelectionValues, e);
    for (int i = 0; i < userFieldNames_.size(); ++i)
        e.userFields[size_t(i)].second = Transactions::TankSelectionUserValues.value(i);
    SetEntries(e);
}

TankSelectionEntries frmTSelect::Entries() const
{
    TankSelectionEntries e;
    ReadCriteria(e);
    e.overflow = chkOverflow->isChecked();
    e.bkBezahlung = chkBKBezahlung->isChecked();
    // isHidden() reports the mark's own state. isVisible() would be false for both marks while the
    // dialog itself is not yet on screen, as during the LoadValues call of the constructor.
    e.markP = !lblP->isHidden();
    e.markF = !lblF->isHidden();
    for (int i = 0; i < userFieldNames_.size(); ++i)
        e.userFields.emplace_back(userFieldNames_[i], txtFeld[i + 1]->text());
    return e;
}

void frmTSelect::SetEntries(const TankSelectionEntries& e)
{
    WriteCriteria(e);
    chkOverflow->setChecked(e.overflow);
    chkBKBezahlung->setChecked(e.bkBezahlung);
    lblP->setVisible(e.markP);
    lblF->setVisible(e.markF);
    // Bounded by both sizes: with fewer user fields in e, the remaining boxes keep their text.
    for (int i = 0; i < userFieldNames_.size() && size_t(i) < e.userFields.size(); ++i)
        txtFeld[i + 1]->setText(e.userFields[size_t(i)].second);
}

void frmTSelect::SaveValues()
{
    const TankSelectionEntries e = Entries();
    SaveSelectionSlots(e, Transactions::TankSelectionValues);
    // Writes into existing places of the store; the limit in LoadValues keeps i inside it.
    for (size_t i = 0; i < e.userFields.size(); ++i)
        Transactions::TankSelectionUserValues[qsizetype(i)] = e.userFields[i].second;
}

bool frmTSelect::SelectionErzeugen()
{
    // Besides the entries, the linked person's and vehicle's numbers go into the condition. For a
    // link marked "SQL" that number is -1, because the restriction is carried by join_ instead.
    return BuildSelectionInto(sql, [this] {
        return BuildTankSelection(Entries(), atm_, Shell::SelectPersonalNr, Shell::SelectFuhrparkNr);
    });
}

void frmTSelect::Weiter()
{
    // a box refused when it was left may still hold its text (the editable lists included)
    for (QLineEdit* b : findChildren<QLineEdit*>()) {
        if (!CheckSelectionText(b->text())) {
            ReturnFocusToField(b);
            return;
        }
    }
    // Stored before the condition is built, so the entries are remembered even when building
    // fails. In that case Continue is false and the dialog stays open.
    SaveValues();
    Continue = SelectionErzeugen();
    if (Continue)
        accept();
}

void frmTSelect::Abbrechen()
{
    // The typed entries are not stored, so the next opening brings back the earlier ones. Changes
    // to the links and to join_ remain.
    sql.clear();
    reject();
}

void frmTSelect::ClearEntries()
{
    // SetEntries writes the marks too, so their present state is carried over and clearing the
    // criteria does not hide a link. Each user column needs an empty text of its own, because
    // SetEntries skips boxes without an entry.
    TankSelectionEntries e;
    e.markP = !lblP->isHidden();
    e.markF = !lblF->isHidden();
    for (const QString& name : userFieldNames_)
        e.userFields.emplace_back(name, QString());
    SetEntries(e);
    ClearCriteria();
}

void frmTSelect::LinkPersonal()
{
    Shell::SelectPersonalNr = -1;
    afterLink(true, PickFromList(true));
}

void frmTSelect::LinkFuhrpark()
{
    afterLink(false, PickFromList(false));
}

// Turns a pick into one of three states. A query containing "WHERE" goes into join_, with the
// number -1 and the mark "SQL". Without it, a pick of 17 empties join_ and shows the mark "17",
// while a pick of -1 leaves no link and no mark.
void frmTSelect::afterLink(bool staff, const ListPick& pick)
{
    QLabel* mark = staff ? lblP : lblF;
    // A reference into Shell, so each assignment below changes the program-wide selection
    // immediately.
    int& nr = staff ? Shell::SelectPersonalNr : Shell::SelectFuhrparkNr;
    nr = pick.nr;
    mark->hide();
    const QString link = LinkFromListQuery(staff ? QLatin1Char('P') : QLatin1Char('F'), pick.listSql);
    if (pick.listSql.contains(QLatin1String("WHERE"))) {
        join_ = link;
        nr = -1;
        mark->setText(QStringLiteral("SQL"));
        mark->show();
    } else {
        // This also drops a join set by the other side. If vehicles were linked by "SQL" and a
        // single person is picked now, the vehicle mark disappears in keepMarksWithTheJoin.
        join_.clear();
        if (nr >= 0) {
            mark->setText(QString::number(nr));
            mark->show();
        }
    }
    keepMarksWithTheJoin();
}

void frmTSelect::UnlinkPersonal()
{
    // The join is emptied whichever side set it, so a vehicle mark reading "SQL" goes as well. A
    // vehicle linked by number keeps its mark and number; UnlinkFuhrpark mirrors this.
    join_.clear();
    Shell::SelectPersonalNr = -1;
    lblP->hide();
    keepMarksWithTheJoin();
}

void frmTSelect::UnlinkFuhrpark()
{
    join_.clear();
    Shell::SelectFuhrparkNr = -1;
    lblF->hide();
    keepMarksWithTheJoin();
}

// Both links share the one join of the fuelling list: a mark that says "SQL" while the join
// belongs to the other side (or was dropped by the list) would promise a restriction that no
// longer holds.
void frmTSelect::keepMarksWithTheJoin()
{
    for (auto [mark, side] : {std::pair{lblP, QLatin1Char('P')}, std::pair{lblF, QLatin1Char('F')}}) {
        // A mark showing a number is left alone, since it stands for the number in Shell and does
        // not depend on the join.
        if (!mark->isHidden() && mark->text() == QLatin1String("SQL") && !join_.startsWith(side))
            mark->hide();
    }
}

bool frmTSelect::checkField(QLineEdit* b)
{
    if (!CheckSelectionText(b->text()))
        return false;
    return txtFeld.contains(b) || CheckCriterion(b);   // user columns are taken as typed
}

void frmTSelect::EntryLeft(QLineEdit* b, const QFocusEvent*)
{
    // No check runs once the dialog is closed or when the focus moves to an exempt button;
    // otherwise a refused box gets the focus back.
    if (!Closed() && !FocusGoesToExemptControl() && !checkField(b))
        ReturnFocusToField(b);
}

bool ShowFuelSelection(QWidget* parent, QString& join, QString& sql)
{
    frmTSelect dialog(join, parent);
    dialog.setWindowTitle(QStringLiteral("Quorvel 3-Selektion"));
    CenterAndShowForm(&dialog, true);
    // The caller's sql is replaced only after a successful Weiter, so cancelling keeps the
    // condition already in force. The join, passed by reference, may have changed either way.
    if (dialog.Continue)
        sql = dialog.sql;
    return dialog.Continue;
}
