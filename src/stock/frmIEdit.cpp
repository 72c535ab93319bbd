/*
 * Runs the delivery dialog in its three modes on one set of boxes. Filling it spreads the handed
 * row over the boxes, and choosing a grade loads the tanks that store it. CheckChanges has to run
 * before a save, because it trims the boxes and fixes the tank number that the booking uses. Entry
 * then collects the boxes, and the result is either written together with its tank by SaveDelivery
 * or turned into the SQL of the list's selection. Each combo shares its indexes with a list of
 * numbers, so the two must be refilled together.
 */
#include "stock/frmIEdit.h"

#include "platform/Calendar.h"
#include "platform/Prompt.h"
#include "shell/BusyCursor.h"
#include "shell/conversions.h"
#include "shell/input_checks.h"
#include "shell/row_handover.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "stock/delivery_selection.h"
#include "stock/delivery_store.h"
#include "stock/frmLieferungen.h"
#include "stock/stock_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The check of the quantity box (the price and date boxes have the shell's).
const EditDialog::FieldCheck& CheckQuantity()
{
    // The bound limits the entry, not the booking: 30000000 litres pass here, but on an empty tank
    // they are 3000000000 hundredths, beyond the 32-bit stock field, and SaveDelivery refuses
    // them.
    static const EditDialog::FieldCheck check = EditDialog::WholeNumberCheck(0, 999999999);
    return check;
}

QString Today() { return FormatDateText(DaySerialFromDate(Calendar::Today())); }

} // namespace

frmIEdit::frmIEdit(frmLieferungen& list, QWidget* parent) : EditDialog(parent), list_(list)
{
    setObjectName(QStringLiteral("frmIEdit"));
    buildWindow();
    ApplyGlobalFont(this);
}

void frmIEdit::buildWindow()
{
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    const ButtonRow buttons = AddButtonRow(top, "btnQuit", QStringLiteral("Änderungen"), 5300);
    btnQuit = buttons.confirm;
    btnAbbrechen = buttons.cancel;
    btnHelp = buttons.help;
    top->addStretch();
    lblNrLabel = MakeNamedLabel(this, "lblNrLabel", QStringLiteral("Nr:"));
    lblNr = MakeNamedLabel(this, "lblNr");
    chkAlsNeu = new QCheckBox(QStringLiteral("Als neu speichern"), this);
    chkAlsNeu->setObjectName(QStringLiteral("chkAlsNeu"));
    SetTextColour(chkAlsNeu, QColor(255, 0, 0));
    for (QWidget* w : std::initializer_list<QWidget*>{chkAlsNeu, lblNrLabel, lblNr})
        top->addWidget(w);
    outer->addLayout(top);

    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;
    // Each call takes the next grid row, so the order of the calls below is the order on screen.
    auto box = [&](const char* name, const QString& caption, int maxLength, bool right = false) {
        QLineEdit* edit = AddGridBox(grid, 1, {nullptr, name, caption, maxLength, row++, 0});
        if (right)
            edit->setAlignment(Qt::AlignRight);
        return edit;
    };
    txtFirma = box("txtFirma", QStringLiteral("Firma"), 100);
    txtKontakt = box("txtKontakt", QStringLiteral("Kontakt"), 50);
    txtStrasse = box("txtStrasse", QStringLiteral("Strasse"), 30);
    txtPLZ = box("txtPLZ", QStringLiteral("PLZ"), 32767);
    txtOrt = box("txtOrt", QStringLiteral("Ort"), 30);
    txtTelefon1 = box("txtTelefon1", QStringLiteral("Telefon1"), 30);
    txtTelefon2 = box("txtTelefon2", QStringLiteral("Telefon2"), 30);
    txtEmail = box("txtEmail", QStringLiteral("Email"), 128);
    txtNotiz = box("txtNotiz", QStringLiteral("Notiz"), 128);
    txtPreis = box("txtPreis", QStringLiteral("Preis"), 7, true);
    txtMenge = box("txtMenge", QStringLiteral("Menge"), 10, true);
    txtDatum = box("txtDatum", QStringLiteral("Datum"), 12);
    btnDatum = MakeDialogButton(this, "btnDatum", QStringLiteral("<"), QStringLiteral("Heutiges Datum"));
    // The counter already stands one past the date box: after twelve boxes it is 12, so the button
    // goes to row 11 beside the date and the grade to row 12.
    grid->addWidget(btnDatum, row - 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Sorte"), this), row, 0);
    lstSorten = new QComboBox(this);
    lstSorten->setObjectName(QStringLiteral("lstSorten"));
    grid->addWidget(lstSorten, row, 1);

    pnlLager = new QFrame(this);
    pnlLager->setObjectName(QStringLiteral("pnlLager"));
    pnlLager->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QGridLayout(pnlLager);
    panel->addWidget(new QLabel(QStringLiteral("Lager"), pnlLager), 0, 0);
    lstLager = new QComboBox(pnlLager);
    lstLager->setObjectName(QStringLiteral("lstLager"));
    panel->addWidget(lstLager, 0, 1);
    chkLager = new QCheckBox(QStringLiteral("Menge dem Lager hinzufügen"), pnlLager);
    chkLager->setObjectName(QStringLiteral("chkLager"));
    chkMischpreis = new QCheckBox(QStringLiteral("Mischpreis bilden"), pnlLager);
    chkMischpreis->setObjectName(QStringLiteral("chkMischpreis"));
    panel->addWidget(chkLager, 1, 1);
    panel->addWidget(chkMischpreis, 2, 1);
    // Booking stays locked until LadeLager finds a tank for the chosen grade.
    for (QWidget* w : std::initializer_list<QWidget*>{lstLager, chkLager, chkMischpreis})
        w->setEnabled(false);
    outer->addWidget(pnlLager);

    for (QLineEdit* b : {txtFirma, txtKontakt, txtStrasse, txtPLZ, txtOrt, txtTelefon1, txtTelefon2, txtEmail})
        WatchField(b);
    // the note keeps its blanks until it is saved
    WatchField(txtNotiz, {}, false);
    WatchField(txtPreis, CheckPrice);
    WatchField(txtMenge, CheckQuantity());
    WatchField(txtDatum, &DateBoxCheck);

    connect(btnDatum, &QPushButton::clicked, this, [this] { txtDatum->setText(Today()); });
    // The signal also fires when code changes the index, and SetTextFields relies on that to load
    // the tanks of the row's grade. Code that must not trigger it has to block the combo's
    // signals, as LadeSorten does.
    connect(lstSorten, &QComboBox::currentIndexChanged, this, [this] { lstSorten_Click(); });
}

// "E" hides nothing, since only an existing row has a number to show and can be saved as a copy.
// "S" drops the tank panel because a selection books nothing.
void frmIEdit::ApplyModeVisibility()
{
    if (Mode == QLatin1String("N")) {
        lblNrLabel->hide();
        lblNr->hide();
        chkAlsNeu->hide();
    } else if (Mode == QLatin1String("S")) {
        lblNrLabel->hide();
        pnlLager->hide();
        chkAlsNeu->hide();
    }
}

void frmIEdit::BeforeShow()
{
    if (Mode == QLatin1String("N"))
        txtDatum->setText(Today());
}

void frmIEdit::LadeSorten()
{
    GradeNrs.clear();
    GradeNames.clear();
    // Adding items to an empty combo makes Qt select the first one. Unblocked, that would load the
    // tanks of a grade nobody chose before the index is set back to -1.
    const QSignalBlocker quiet(lstSorten);
    lstSorten->clear();
    const std::vector<NumberedName> grades = DeliveryGrades(Shell::MainDatabase);
    if (grades.empty()) {
        SetBaseColour(lstSorten, QApplication::palette().color(QPalette::Button));
        lstSorten->setEnabled(false);
        return;
    }
    for (const NumberedName& g : grades) {
        GradeNrs << g.nr;
        GradeNames << g.name;
    }
    lstSorten->addItems(GradeNames);
    lstSorten->setCurrentIndex(-1);
}

void frmIEdit::disableTankBooking()
{
    for (QWidget* w : std::initializer_list<QWidget*>{lstLager, chkLager, chkMischpreis})
        w->setEnabled(false);
}

// Refills the tank combo for one grade. The tank in LagerPtr is chosen only when it is among the
// results: with LagerPtr 3 and tanks 1, 3 and 5 it is tank 3, with tanks 1 and 5 none.
void frmIEdit::LadeLager(qint32 grade)
{
    TankNrs.clear();
    TankNames.clear();
    lstLager->clear();
    const std::vector<NumberedName> tanks = NumberedTanksOfGrade(Shell::MainDatabase, grade);
    if (tanks.empty()) {
        SetBaseColour(lstLager, QApplication::palette().color(QPalette::Button));
        disableTankBooking();
        return;
    }
    QString preselect;
    for (const NumberedName& t : tanks) {
        TankNrs << t.nr;
        TankNames << t.name;
        if (t.nr == LagerPtr)
            preselect = t.name;
    }
    lstLager->addItems(TankNames);
    // Undoes Qt's automatic choice of the first item, so that a booking cannot go to a tank the
    // user did not pick.
    lstLager->setCurrentIndex(-1);
    for (QWidget* w : std::initializer_list<QWidget*>{lstLager, chkLager, chkMischpreis})
        w->setEnabled(true);
    if (!preselect.isEmpty())
        SelectComboItem(lstLager, preselect);
}

// Turns the combo position into the grade's number; -1 stands for no choice.
void frmIEdit::DecodeSorte()
{
    const int k = lstSorten->currentIndex();
    SelectedGradeNr = k >= 0 && k < GradeNrs.size() ? GradeNrs[k] : -1;
}

// Reloading the tanks does not update SelectedTankNr. It is current only after this call, which
// CheckChanges makes when a booking is ticked.
void frmIEdit::DecodeLager()
{
    const int k = lstLager->currentIndex();
    SelectedTankNr = k >= 0 && k < TankNrs.size() ? TankNrs[k] : -1;
}

void frmIEdit::LoadLagerFromSorte()
{
    DecodeSorte();
    LadeLager(SelectedGradeNr);
}

void frmIEdit::lstSorten_Click()
{
    // Without a grade the tanks are emptied with no query. SelectedGradeNr keeps its former number
    // here, so it must be decoded again before use.
    if (lstSorten->currentIndex() < 0) {
        TankNrs.clear();
        TankNames.clear();
        lstLager->clear();
        disableTankBooking();
        return;
    }
    LoadLagerFromSorte();
}

void frmIEdit::SetTextFields()
{
    // The grades have to be in the combo before the loop reaches "Sorte", or there would be no
    // item to select.
    LadeSorten();
    const QStringList& names = Shell::RowFieldNames;
    const QStringList& values = Shell::RowFieldValues;
    const std::pair<const char*, QLineEdit*> plain[] = {
        {"Firma", txtFirma},       {"Kontakt", txtKontakt},   {"Strasse", txtStrasse}, {"PLZ", txtPLZ},
        {"Ort", txtOrt},           {"Telefon1", txtTelefon1}, {"Telefon2", txtTelefon2}, {"Email", txtEmail},
        {"Notiz", txtNotiz},       {"Menge", txtMenge},
    };
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        // Names and values are matched by position; if the values run short, value() gives an
        // empty text instead of reading past the end.
        const QString value = values.value(i);
        bool done = false;
        for (const auto& [field, box] : plain) {
            if (name == QLatin1String(field)) {
                box->setText(value);
                done = true;
            }
        }
        if (done)
            continue;
        if (name == QLatin1String("Preis")) {
            // An empty price leaves the box empty rather than showing a zero, which a save would
            // store as a price. With a decimal comma "1,5" appears as "1,500".
            if (!value.isEmpty())
                txtPreis->setText(FormatNumber(QLocale().toDouble(value), QStringLiteral("0.000")));
        } else if (name == QLatin1String("Nr")) {
            lblNr->setText(value);
        } else if (name == QLatin1String("Datum")) {
            // a date stored with a time of day (by another program) shows its day: the box
            // holds a day alone, and the time would be cut into an entry the check refuses
            if (value != QLatin1String("00:00:00")) {
                // The box and handedDay_ get the same text, because Entry compares the two to see
                // whether the date was changed.
                handedDay_ = HandedDay(value);
                txtDatum->setText(handedDay_);
            }
        } else if (name == QLatin1String("Sorte")) {
            // selecting it loads the grade's tanks
            SelectComboItem(lstSorten, value);
        }
    }
}

// Checks the form of the entries first, in every mode, and then what a stored delivery needs. The
// first failure ends the check, so later boxes may still be untrimmed after a false.
bool frmIEdit::CheckChanges()
{
    const QColor base = QApplication::palette().color(QPalette::Base);
    auto trim = [&](QLineEdit* box) {
        box->setText(TrimBlanks(box->text()));
        SetBaseColour(box, base);
    };
    auto checked = [&](QLineEdit* box, const FieldCheck& check) {
        // Trimmed before the check, so that blanks around a number do not count against it and
        // Entry later reads the text that was checked.
        trim(box);
        if (check(box))
            return true;
        FocusIfPossible(box);
        return false;
    };
    trim(txtFirma);
    trim(txtKontakt);
    if (!checked(txtDatum, &DateBoxCheck))
        return false;
    for (QLineEdit* b : {txtStrasse, txtPLZ, txtOrt})
        trim(b);
    if (!checked(txtPreis, CheckPrice) || !checked(txtMenge, CheckQuantity()))
        return false;
    for (QLineEdit* b : {txtTelefon1, txtTelefon2, txtEmail, txtNotiz})
        trim(b);
    // A selection ends here: its criteria may leave out the company, and it books no tank.
    if (Mode != QLatin1String("E") && Mode != QLatin1String("N"))
        return true;
    auto refuse = [](const QString& text, QWidget* focus) {
        Warn(text);
        if (focus)
            FocusIfPossible(focus);
        return false;
    };
    if (txtFirma->text().isEmpty())
        return refuse(QStringLiteral("Eintrag muss vorhanden sein"), txtFirma);
    if (chkLager->isChecked()) {
        if (lstSorten->currentIndex() < 0)
            return refuse(QStringLiteral("Keine Sorte gewählt"), lstSorten);
        if (lstLager->currentIndex() < 0)
            return refuse(QStringLiteral("Kein Lager gewählt"), lstLager);
        // the pair the save books on is the pair confirmed here
        DecodeSorte();
        DecodeLager();
        // Asked of the database again, since the tank may have been deleted or given another grade
        // after the combo was filled. SaveDelivery looks the tank up by number alone, so this is
        // the last check of the grade.
        if (!TankHoldsGrade(Shell::MainDatabase, SelectedTankNr, SelectedGradeNr))
            return refuse(QStringLiteral("Die gewählte Kombination aus Sorte und Lager steht nicht zur Verfügung"), nullptr);
    }
    // The tank number is decoded only under the stock box; a mixed price alone would be booked
    // with an old number or -1.
    if (chkMischpreis->isChecked() && !chkLager->isChecked())
        return refuse(QStringLiteral("Mischpreis kann nur bei Lagerzuordnung gewählt werden"), chkLager);
    return true;
}

int frmIEdit::SaveEntry()
{
    if (Mode == QLatin1String("S")) {
        // only a loaded list closes the dialog; with nothing filled it stays open as it is
        const int r = SelectionErzeugen();
        return r == 2 ? 2 : 0;
    }
    return SaveNewOrChanged([this] { return EintragErzeugen(); }, [this] { return EintragBearbeiten(); });
}

// Used for saves and for selections alike. It takes the texts as they stand and relies on
// CheckChanges for trimming and form.
DeliveryEntry frmIEdit::Entry() const
{
    DeliveryEntry e;
    e.firma = txtFirma->text();
    e.kontakt = txtKontakt->text();
    e.strasse = txtStrasse->text();
    e.plz = txtPLZ->text();
    e.ort = txtOrt->text();
    e.telefon1 = txtTelefon1->text();
    e.telefon2 = txtTelefon2->text();
    e.email = txtEmail->text();
    e.notiz = txtNotiz->text();
    e.preis = txtPreis->text();
    e.menge = txtMenge->text();
    e.datum = txtDatum->text();
    // The comparison is by text, so typing the same day again still keeps the stored time of day.
    // The test for empty keeps an empty box from matching an empty handedDay_; an edit then writes
    // Null as for other empty boxes.
    e.datumAsStored = !handedDay_.isEmpty() && e.datum == handedDay_;
    const int k = lstSorten->currentIndex();
    // With no grade chosen sorte stays unset, which a new row leaves unwritten and an edit or copy
    // stores as Null.
    if (k >= 0 && k < GradeNames.size())
        e.sorte = GradeNames[k];
    return e;
}

bool frmIEdit::Save(bool asNew, const QString& failure)
{
    BusyCursor busy;
    jet::Recordset& rs = list_.datDaten->recordset();
    // The mode is tested first, so asNew matters only for an existing row.
    const DeliveryWrite how = Mode == QLatin1String("N") ? DeliveryWrite::New
                            : asNew                      ? DeliveryWrite::Copy
                                                         : DeliveryWrite::Edit;
    DeliveryBooking booking;
    booking.addStock = chkLager->isChecked();
    booking.mixPrice = chkMischpreis->isChecked();
    // May be -1 when neither box is ticked; the booking then returns before it uses the number.
    booking.tank = SelectedTankNr;
    bool rowWritten = false;
    try {
        const DeliverySaveResult saved = SaveDelivery(Shell::MainDatabase, rs, Entry(), how, booking, rowWritten);
        // the delivery and its stock are booked: a failure from here on must not let a second
        // "&Weiter" book them again
        if (how != DeliveryWrite::Edit)
            NewRowStored();
        RefreshListAfterSave(list_, how == DeliveryWrite::Edit ? SavedRow::Changed : SavedRow::Appended);
        list_.HiliteGrid();
        if (saved.tankChanged)
            list_.RefreshTankList();
        return true;
    } catch (const std::exception& e) {
        // Failures of the list refresh arrive here too, after the commit, so a false result does
        // not prove that nothing was stored. The busy cursor ends first, or it would stay over the
        // message.
        busy.done();
        // the commit failed after the recordset took the row: the list shows the table again
        if (rowWritten)
            list_.LadeTabelle(0);
        Warn(failure + ErrorDescription(e));
        return false;
    }
}

bool frmIEdit::EintragErzeugen() { return Save(false, QStringLiteral("Fehler beim Erzeugen eines Eintrags, Code: ")); }

int frmIEdit::EintragBearbeiten()
{
    // With the box ticked the row is added as a copy and the edited one stays unchanged; otherwise
    // it is overwritten.
    return Save(chkAlsNeu->isChecked(), QStringLiteral("Fehler beim Bearbeiten eines Eintrags, Code: ")) ? 1 : 0;
}

int frmIEdit::SelectionErzeugen()
{
    BusyCursor busy;
    QString sql;
    // Only the building of the SQL is guarded; an exception from loading the list goes on to the
    // caller.
    try {
        sql = DeliverySelectionSql(Entry());
    } catch (const std::exception& e) {
        busy.done();
        Warn(QStringLiteral("Fehler beim Erzeugen der Selektion, Code: ") + ErrorDescription(e));
        return 0;
    }
    if (sql.isEmpty())
        return 1;
    // This replaces the query for every reader, beyond the life of the dialog. The sort clause is
    // appended to it directly, so the text must not bring its own ORDER BY.
    Stock::DeliveryListSql = sql;
    return list_.LadeTabelle(0) != 0 ? 2 : 0;
}
