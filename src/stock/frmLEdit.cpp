/*
 * Edits one tank: loads the row's texts into boxes, checks them, writes them back and passes
 * changes on to the stations. SetTextFields fills the boxes and keeps the original values and
 * shown texts, which writeFields and BerechneDifferenz need later. SaveEntry relies on boxes that
 * passed CheckChanges, decodes the chosen grade and leads to EintragErzeugen or EintragBearbeiten,
 * which both write through the list's recordset. For a changed tank, BerechneDifferenz fills
 * Stock::StationConfigRecords before the row is written, and StationsUpdate sends them afterwards.
 */
#include "stock/frmLEdit.h"

#include "platform/Prompt.h"
#include "shell/BusyCursor.h"
#include "shell/ListWindow.h"
#include "shell/conversions.h"
#include "shell/input_checks.h"
#include "shell/row_handover.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "shell/window_utils.h"
#include "shell/label_progress.h"
#include "stock/frmLager.h"
#include "stock/stock_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Upper limit for the boxes that go through CheckLitres, which are the three quantities and also
// txtWert.
constexpr float kMostLitres = 100000000.0f;

// the calculators' boxes: no icon, the program's plain title
void Note(const QString& text) { Prompt::message(text, Prompt::Icon::None, Prompt::kAppTitle); }

// Reads by the default locale, so with a German one "1,50" gives 1.5. Text that is no number gives
// 0, as does an empty one; where that matters, the caller has to test for empty first.
double Number(const QString& text) { return QLocale().toDouble(text); }

// A box's text checked in place: false after the check's warning.
bool CheckLitres(QLineEdit* box)
{
    // An empty box passes, since these fields are optional; writeFields decides what becomes of
    // them.
    if (box->text().isEmpty())
        return true;
    QString out;
    if (CheckDecimalInput(box->text(), out, 0.0f, kMostLitres) == kDecimalInvalid)
        return false;
    // The box takes over the text the check produced, so that later reads of the box work on the
    // checked form.
    box->setText(out);
    return true;
}

} // namespace

frmLEdit::frmLEdit(frmLager& list, QWidget* parent) : EditDialog(parent), list_(list)
{
    setObjectName(QStringLiteral("frmLEdit"));
    buildWindow();
    ApplyGlobalFont(this);
    // the four fields that make a tank what it is are the administrators'
    const bool admin = IsAdministratorName(Shell::LoggedInUser);
    for (QWidget* w : std::initializer_list<QWidget*>{lstSorten, txtBezeichnung, txtKapazitaet, txtMeldestand})
        w->setEnabled(admin);
}

void frmLEdit::buildWindow()
{
    auto* outer = new QVBoxLayout(this);
    lblMessage = MakeMessageLine();
    outer->addWidget(lblMessage);

    auto* top = new QHBoxLayout;
    const ButtonRow buttons = AddButtonRow(top, "btnQuit", QStringLiteral("Änderungen"), 4300);
    btnQuit = buttons.confirm;
    btnAbbrechen = buttons.cancel;
    btnHelp = buttons.help;
    chkForce = new QCheckBox(QStringLiteral("Alle Werte aktualisieren"), this);
    chkForce->setObjectName(QStringLiteral("chkForce"));
    top->addWidget(chkForce);
    top->addStretch();
    outer->addLayout(top);

    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    // Shortens the calls below to name, caption, row and column; 16 characters are the limit
    // unless a call gives another, as the name does with 30.
    auto box = [&](const char* name, const QString& caption, int row, int column, int maxLength = 16) {
        return AddGridBox(grid, 3, {nullptr, name, caption, maxLength, row, column});
    };
    txtBezeichnung = box("txtBezeichnung", QStringLiteral("Bezeichnung"), 0, 0, 30);
    chkSperre = new QCheckBox(QStringLiteral("Sperre"), this);
    chkSperre->setObjectName(QStringLiteral("chkSperre"));
    grid->addWidget(chkSperre, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Sorte"), this), 1, 0);
    lstSorten = new QComboBox(this);
    lstSorten->setObjectName(QStringLiteral("lstSorten"));
    lstSorten->setEditable(false);
    grid->addWidget(lstSorten, 1, 1);
    txtKapazitaet = box("txtKapazität", QStringLiteral("Kapazität"), 2, 0);
    txtMeldestand = box("txtMeldestand", QStringLiteral("Meldestand"), 3, 0);
    txtEKPreis = box("txtEKPreis", QStringLiteral("EK-Preis"), 3, 1);
    txtMenge = box("txtMenge", QStringLiteral("Menge"), 4, 0);
    txtVKPreis = box("txtVKPreis", QStringLiteral("VK-Preis"), 4, 1);
    txtWert = box("txtWert", QStringLiteral("Wert"), 5, 1);
    btnCalc1 = MakeDialogButton(this, "btnCalc1", QStringLiteral("<"), QStringLiteral("Preis aus Wert errechnen"));
    btnCalc2 = MakeDialogButton(this, "btnCalc2", QStringLiteral("<"), QStringLiteral("Wert aus Preis errechnen"));
    // Each calculator button stands in the row of the box it fills: btnCalc1 beside txtEKPreis,
    // btnCalc2 beside txtWert.
    grid->addWidget(btnCalc1, 3, 5);
    grid->addWidget(btnCalc2, 5, 5);

    // The name has no check of its own here; its presence and uniqueness are tested in
    // CheckChanges, which also repeats the checks attached below.
    WatchField(txtBezeichnung);
    for (QLineEdit* b : {txtKapazitaet, txtMeldestand, txtMenge, txtWert})
        WatchField(b, [](QLineEdit* e) { return CheckLitres(e); });
    WatchField(txtEKPreis, CheckPrice);
    WatchField(txtVKPreis, [this](QLineEdit* e) { return CheckSalesPrice(e); });

    connect(btnCalc1, &QPushButton::clicked, this, &frmLEdit::btnCalc1_Click);
    connect(btnCalc2, &QPushButton::clicked, this, &frmLEdit::btnCalc2_Click);
}

void frmLEdit::ApplyModeVisibility()
{
    // A new tank is never sent to the stations, so there is nothing to force.
    if (Mode == QLatin1String("N"))
        chkForce->hide();
}

void frmLEdit::LoadSorten()
{
    // The three lists and the combo box run in parallel: entry k of each belongs to the same
    // grade, which is what DecodeSorte relies on. They are cleared together so that a second load
    // can't shift them.
    GradeNrs.clear();
    GradeNames.clear();
    GradeLabels.clear();
    lstSorten->clear();
    jet::Recordset rs = Shell::MainDatabase.OpenRecordset(QStringLiteral("SELECT * FROM Sorten ORDER BY Nr;"));
    // Without grades the box stays empty and disabled, and CheckChanges then refuses to save
    // because no grade is selected.
    if (rs.RecordCount() < 1) {
        SetBaseColour(lstSorten, QApplication::palette().color(QPalette::Button));
        lstSorten->setEnabled(false);
        return;
    }
    for (; !rs.IsEOF(); rs.MoveNext()) {
        GradeNrs << rs.value(QStringLiteral("Nr")).toInt();
        GradeNames << rs.value(QStringLiteral("Bezeichnung")).toString();
        // A Null label becomes an empty string but still takes its place, or the labels after it
        // would belong to the wrong grades.
        GradeLabels << (rs.isNull(QStringLiteral("ZapfstellenBezeichnung"))
                            ? QString()
                            : rs.value(QStringLiteral("ZapfstellenBezeichnung")).toString());
    }
    lstSorten->addItems(GradeNames);
    // Qt selects the first item when an empty combo box is filled; undoing that makes the user
    // choose, instead of saving the lowest grade number unnoticed.
    lstSorten->setCurrentIndex(-1);
}

void frmLEdit::DecodeSorte()
{
    // Reset first, so that without a selection -1 and an empty label remain rather than an earlier
    // choice.
    SelectedGradeNr = -1;
    SelectedGradeLabel.clear();
    const int k = lstSorten->currentIndex();
    if (k >= 0 && k < GradeNrs.size()) {
        SelectedGradeNr = GradeNrs[k];
        SelectedGradeLabel = GradeLabels[k];
    }
}

void frmLEdit::SetTextFields()
{
    // The grades must be there before the loop, because the Sorte field is looked up in GradeNrs.
    LoadSorten();
    const QStringList& names = Shell::RowFieldNames;
    const QStringList& values = Shell::RowFieldValues;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        // value(i) gives an empty string when there are fewer values than names, and empty values
        // are handled in the branches below.
        const QString value = values.value(i);
        if (name == QLatin1String("Lager.Bezeichnung")) {
            txtBezeichnung->setText(value);
        } else if (name == QLatin1String("Lager.Nr")) {
            // -1 stands for a tank without a number, the same value NrOrg starts with.
            NrOrg = value.isEmpty() ? -1 : qint32(Number(value));
        } else if (name == QStringLiteral("Kapazität") || name == QLatin1String("Meldestand")
                   || name == QLatin1String("Menge")) {
            QLineEdit* box = name == QLatin1String("Menge") ? txtMenge
                           : name == QLatin1String("Meldestand") ? txtMeldestand : txtKapazitaet;
            // Stored hundredths become litres: 123456 is shown as 1234.56 with the locale's
            // decimal sign. writeFields does the reverse.
            if (!value.isEmpty())
                box->setText(FormatNumber(Number(value) * 0.01, QStringLiteral("0.00")));
        } else if (name == QLatin1String("EK-Preis")) {
            if (!value.isEmpty())
                txtEKPreis->setText(FormatNumber(Number(value), QStringLiteral("0.000")));
            // Remembered from the box, not from value, because Untouched compares the texts; an
            // empty field is remembered as empty.
            EKPreisShown_ = txtEKPreis->text();
        } else if (name == QLatin1String("VK-Preis")) {
            VKPreisOrg = 0;
            if (!value.isEmpty()) {
                txtVKPreis->setText(FormatNumber(Number(value), QStringLiteral("0.000")));
                // The number is kept with all its decimals, unlike the text in the box;
                // BerechneDifferenz passes it on as the old price.
                VKPreisOrg = Number(value);
            }
            VKPreisShown_ = txtVKPreis->text();
        } else if (name == QLatin1String("Wert")) {
            if (!value.isEmpty())
                txtWert->setText(FormatNumber(Number(value), QStringLiteral("0.00")));
            WertShown_ = txtWert->text();
        } else if (name == QLatin1String("Sperre")) {
            // Any number but 0 counts as locked, including the -1 that writeFields stores.
            // SperreOrg then holds 1 or 0, the same scale BerechneDifferenz uses for the new
            // state.
            if (!value.isEmpty() && Number(value) != 0)
                chkSperre->setChecked(true);
            SperreOrg = chkSperre->isChecked() ? 1 : 0;
        } else if (name == QLatin1String("Sorte")) {
            SorteOrg = -1;
            if (!value.isEmpty()) {
                const qint32 nr = qint32(Number(value));
                const qsizetype k = GradeNrs.indexOf(nr);
                // A grade number missing from table Sorten leaves the box without a selection and
                // SorteOrg at -1, so the user has to pick a grade before saving.
                if (k >= 0) {
                    lstSorten->setCurrentIndex(int(k));
                    SorteOrg = nr;
                }
            }
        }
    }
}

bool frmLEdit::CheckChanges()
{
    const QColor base = QApplication::palette().color(QPalette::Base);
    // Trimmed before the tests below, so that a name of blanks counts as missing and blanks around
    // a name don't get it past the search for duplicates.
    txtBezeichnung->setText(TrimBlanks(txtBezeichnung->text()));
    const std::pair<QLineEdit*, std::function<bool(QLineEdit*)>> checks[] = {
        {txtKapazitaet, CheckLitres},
        {txtMeldestand, CheckLitres},
        {txtMenge, CheckLitres},
        {txtEKPreis, CheckPrice},
        {txtVKPreis, [this](QLineEdit* e) { return CheckSalesPrice(e); }},
        {txtWert, CheckLitres},
    };
    // Stops at the first box that fails and puts the focus there; the check itself has already
    // warned. The boxes after it are neither trimmed nor recoloured until the next attempt.
    for (const auto& [box, check] : checks) {
        SetBaseColour(box, base);
        box->setText(TrimBlanks(box->text()));
        if (!check(box)) {
            FocusIfPossible(box);
            return false;
        }
    }
    // Always returns false, so that a caller can warn, set the focus and refuse in one statement.
    auto missing = [](QWidget* focus) {
        Warn(QStringLiteral("Eintrag muss vorhanden sein"));
        FocusIfPossible(focus);
        return false;
    };
    if (txtBezeichnung->text().isEmpty())
        return missing(txtBezeichnung);
    // CheckSalesPrice lets an empty box pass, so the required price is enforced here.
    if (txtVKPreis->text().isEmpty())
        return missing(txtVKPreis);
    if (lstSorten->currentIndex() < 0)
        return missing(lstSorten);
    // the name bound, so that an apostrophe in it is a character like any other
    jet::Recordset same = Shell::MainDatabase.OpenRecordset(
        QStringLiteral("SELECT * FROM Lager WHERE Nr <> ? AND Bezeichnung = ?;"), {NrOrg, txtBezeichnung->text()});
    // The condition on Nr leaves out the tank being edited, which may keep its own name. With
    // NrOrg at -1 the rows with real numbers all count.
    if (same.RecordCount() >= 1) {
        Warn(QStringLiteral("Diese Bezeichnung ist schon vergeben"));
        FocusIfPossible(txtBezeichnung);
        return false;
    }
    return true;
}

bool frmLEdit::Untouched(const QLineEdit* box, const QString& shown) const
{
    // Compares texts, not numbers: a stored 1.2346 shows as 1.235, and typing 1.235 again still
    // counts as untouched and keeps 1.2346. In a new tank nothing counts as untouched, so
    // prefilled boxes are written too.
    return Mode == QLatin1String("E") && box->text() == shown;
}

bool frmLEdit::SalesPriceUntouched() const
{
    return Untouched(txtVKPreis, VKPreisShown_);
}

bool frmLEdit::CheckSalesPrice(QLineEdit* box) const
{
    // The untouched price has to be let through before the checks below, or a tank stored above
    // the pump limit could not be saved at all.
    if (box->text().isEmpty() || SalesPriceUntouched())
        return true;
    // Must come before the comparison with the limit: Number turns unreadable text into 0, which
    // would pass as a low price.
    if (!CheckPrice(box))
        return false;
    // the pumps take no price above 65.535 per litre
    if (Number(box->text()) > kHighestPumpPrice) {
        Warn(QStringLiteral("Eingabe ausserhalb des erlaubten Bereichs: höchstens %1 je Liter")
                 .arg(FormatNumber(kHighestPumpPrice, QStringLiteral("0.000"))));
        return false;
    }
    return true;
}

int frmLEdit::SaveEntry()
{
    // Has to come first: writeFields stores SelectedGradeNr, and BerechneDifferenz hands the
    // number and label on.
    DecodeSorte();
    return SaveNewOrChanged([this] { return EintragErzeugen(); }, [this] { return EintragBearbeiten(); });
}

void frmLEdit::writeFields(bool emptyAsNull)
{
    // Works on the list's current edit buffer, so the caller must have called AddNew or Edit
    // before and must call Update after; without Update the values don't reach the table.
    jet::Recordset& rs = list_.datDaten->recordset();
    auto put = [&](const QString& field, QLineEdit* box, bool hundredths) {
        if (box->text().isEmpty()) {
            if (emptyAsNull)
                rs.setValue(field, QVariant());
            return;
        }
        // Rounded because the product can fall just short of the whole number: 1.15 * 100 gives
        // 114.99999999999999 in a double, which a plain cut would store as 114 instead of 115.
        // Prices and value are stored as typed.
        const double v = Number(box->text());
        rs.setValue(field, hundredths ? QVariant(std::round(v * 100.0)) : QVariant(v));
    };
    if (!txtBezeichnung->text().isEmpty() || emptyAsNull)
        rs.setValue(QStringLiteral("Lager.Bezeichnung"),
                    txtBezeichnung->text().isEmpty() ? QVariant() : QVariant(txtBezeichnung->text()));
    put(QStringLiteral("Kapazität"), txtKapazitaet, true);
    put(QStringLiteral("Meldestand"), txtMeldestand, true);
    put(QStringLiteral("Menge"), txtMenge, true);
    // an untouched price or value keeps its stored decimals instead of those the box shows
    if (!Untouched(txtEKPreis, EKPreisShown_))
        put(QStringLiteral("EK-Preis"), txtEKPreis, false);
    if (!SalesPriceUntouched())
        put(QStringLiteral("VK-Preis"), txtVKPreis, false);
    if (!Untouched(txtWert, WertShown_))
        put(QStringLiteral("Wert"), txtWert, false);
    // Locked is written as -1. Unlocked is written as 0 only for a changed tank, where an old lock
    // must be cleared; a new row keeps what AddNew gave the field.
    if (chkSperre->isChecked())
        rs.setValue(QStringLiteral("Sperre"), -1);
    else if (emptyAsNull)
        rs.setValue(QStringLiteral("Sperre"), 0);
    rs.setValue(QStringLiteral("Sorte"), SelectedGradeNr);
}

bool frmLEdit::EintragErzeugen()
{
    // no station draws from a new tank yet: nothing is sent
    return SaveListRow(list_, SavedRow::Appended, [this](jet::Recordset& rs, BusyCursor&) {
        // With false, the fields of empty boxes aren't set at all, so they keep what the new row
        // starts with instead of being set to Null.
        rs.AddNew();
        writeFields(false);
        rs.Update();
        return true;
    });
}

bool frmLEdit::BerechneDifferenz()
{
    // Gathers old and new state side by side: the Org members come from SetTextFields, the rest
    // from the boxes and DecodeSorte, which must have run. The records land in the shared
    // Stock::StationConfigRecords, where StationsUpdate picks them up.
    TankStationChange c;
    c.NrOrg = NrOrg;
    c.Sperre = chkSperre->isChecked() ? 1 : 0;
    c.SperreOrg = SperreOrg;
    c.Force = chkForce->isChecked();
    c.VKPreis = Number(txtVKPreis->text());
    c.VKPreisOrg = VKPreisOrg;
    c.SelectedGradeNr = SelectedGradeNr;
    c.SelectedGradeLabel = SelectedGradeLabel;
    c.SorteOrg = SorteOrg;
    return BuildTankConfigRecords(Shell::MainDatabase, c, Stock::StationConfigRecords);
}

bool frmLEdit::StationsUpdate()
{
    LabelLinkProgress status(lblMessage);
    return SendPumpConfig(Stock::StationConfigRecords, &status);
}

int frmLEdit::EintragBearbeiten()
{
    // Set while storing and read again in the step after it, hence declared outside both lambdas.
    bool send = false;
    const auto store = [&](jet::Recordset& rs, BusyCursor& busy) {
        // worked out before the row is written, while the table holds the old lock
        send = BerechneDifferenz() || chkForce->isChecked();
        // Refused before Edit, so that neither the row nor the stations change. A change that
        // needs no sending is still stored without a station link.
        if (ListWindow::NoStationLink() && send) {
            busy.done();
            Warn(QStringLiteral("In der verbindungslosen Betriebsart können die gewünschten Änderungen nicht "
                                "durchgeführt werden"));
            return false;
        }
        rs.Edit();
        writeFields(true);
        rs.Update();
        return true;
    };
    // the row stays saved whatever the stations answer
    return SaveListRow(list_, SavedRow::Changed, store, [&] {
        if (send)
            StationsUpdate();
    }) ? 1 : 0;
}

void frmLEdit::btnCalc1_Click()
{
    // Price per litre from the total: a Wert of 1500 and a Menge of 1000 give 1.500. The quantity
    // is tested for empty before it is tested for 0, since an empty box would read as 0 and get
    // the wrong message; the 0 test keeps the division valid.
    if (txtWert->text().isEmpty())
        Note(QStringLiteral("Kein Wert angegeben"));
    else if (txtMenge->text().isEmpty())
        Note(QStringLiteral("Keine Menge angegeben"));
    else if (Number(txtMenge->text()) == 0)
        Note(QStringLiteral("Menge darf nicht 0 sein"));
    else
        txtEKPreis->setText(FormatNumber(Number(txtWert->text()) / Number(txtMenge->text()), QStringLiteral("0.000")));
}

void frmLEdit::btnCalc2_Click()
{
    // The reverse, 1.5 * 1000 = 1500.00; a quantity of 0 is allowed here and gives 0. It works
    // with the price as the box shows it, so a stored 1.2346 shown as 1.235 counts as 1.235.
    if (txtEKPreis->text().isEmpty())
        Note(QStringLiteral("Kein EK-Preis angegeben"));
    else if (txtMenge->text().isEmpty())
        Note(QStringLiteral("Keine Menge angegeben"));
    else
        txtWert->setText(FormatNumber(Number(txtEKPreis->text()) * Number(txtMenge->text()), QStringLiteral("0.00")));
}
