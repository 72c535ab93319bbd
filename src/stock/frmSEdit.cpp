/*
 * Edits one grade: its number, its name and its pump label. SetTextFields fills the boxes from the
 * row handed over in Shell and keeps the originals, against which CheckChanges and
 * EintragBearbeiten later tell what changed. SaveEntry passes on the two ways to save, appending a
 * row or changing the current one. A changed pump label also prepares records in
 * Stock::StationConfigRecords, which StationsUpdate sends to the stations once the grade is saved.
 */
#include "stock/frmSEdit.h"

#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "shell/BusyCursor.h"
#include "shell/conversions.h"
#include "shell/input_checks.h"
#include "shell/row_handover.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "shell/label_progress.h"
#include "stock/frmSorten.h"
#include "stock/grade_store.h"
#include "stock/pump_config.h"
#include "stock/stock_state.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 10100;
// Three characters hold the typed number to 999 at most, so the upper limit below is not reached
// from the keyboard. That limit still fits a 32-bit int, which the toInt calls rely on.
constexpr int kNrLength = 3;
constexpr int kTextLength = 25;
constexpr double kLowestNr = 1;
constexpr double kHighestNr = 1999999999;

} // namespace

frmSEdit::frmSEdit(frmSorten& list, QWidget* parent) : EditDialog(parent), list_(list)
{
    setObjectName(QStringLiteral("frmSEdit"));
    buildWindow();
    ApplyGlobalFont(this);
    resize(Twips::toPixels(5700), Twips::toPixels(2280));
}

void frmSEdit::buildWindow()
{
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    const ButtonRow buttons = AddButtonRow(top, "btnWeiter", QStringLiteral("Änderungen"), kHelpContext);
    btnWeiter = buttons.confirm;
    btnAbbrechen = buttons.cancel;
    btnHelp = buttons.help;
    top->addStretch();
    outer->addLayout(top);

    lblMessage = MakeMessageLine();
    outer->addWidget(lblMessage);

    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    // Builds one labelled box per grid row. It captures the local grid by reference and is used
    // within this method only.
    auto box = [&](const char* name, const QString& caption, int length, int row) {
        auto* label = new QLabel(caption, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(length);
        FitBoxToItsField(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        // no box is checked on leaving, not even the number: "&Weiter" checks them all
        WatchField(edit);
        return edit;
    };
    txtNr = box("txtNr", QStringLiteral("SortenNr"), kNrLength, 0);
    txtBezeichnung = box("txtBezeichnung", QStringLiteral("Bezeichnung"), kTextLength, 1);
    txtZBezeichnung = box("txtZBezeichnung", QStringLiteral("Zapfstellenbezeichnung"), kTextLength, 2);
    outer->addStretch();

}

void frmSEdit::BeforeShow()
{
    // Any other mode leaves the title as it is.
    if (Mode == QLatin1String("N"))
        setWindowTitle(Prompt::kTitle + QStringLiteral("-Sorte Neu"));
    else if (Mode == QLatin1String("E"))
        setWindowTitle(Prompt::kTitle + QStringLiteral("-Sorte Bearbeiten"));
}

void frmSEdit::SetTextFields()
{
    const QStringList& names = Shell::RowFieldNames;
    const QStringList& values = Shell::RowFieldValues;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        // The two lists run in parallel. value(i) gives an empty text where the values are shorter
        // than the names, while at(i) would be out of range.
        const QString value = values.value(i);
        if (name == QLatin1String("Nr")) {
            txtNr->setText(value);
            // -1 lies below the lowest number allowed, so any number entered later counts as
            // changed and is looked up.
            NrOrg = value.isEmpty() ? -1 : value.toInt();
        } else if (name == QLatin1String("Bezeichnung")) {
            txtBezeichnung->setText(value);
            BezeichnungOrg = value;
        } else if (name.compare(QLatin1String("Zapfstellenbezeichnung"), Qt::CaseInsensitive) == 0) {
            txtZBezeichnung->setText(value);
            ZBezeichnungOrg = value;
        }
    }
}

bool frmSEdit::CheckChanges()
{
    const QColor base = QApplication::palette().color(QPalette::Base);
    for (QLineEdit* b : {txtNr, txtBezeichnung, txtZBezeichnung}) {
        // The trimmed text goes back into the box, so the checks, the comparison with the
        // originals and the save all see the same text. A box with nothing but blanks counts as
        // empty further down.
        b->setText(TrimBlanks(b->text()));
        SetBaseColour(b, base);
    }
    // An empty number skips the range check and is reported as missing by the loop below, with the
    // same message as the other boxes.
    if (!txtNr->text().isEmpty()) {
        if (!CheckIntegerRange(txtNr->text(), kLowestNr, kHighestNr)) {
            FocusIfPossible(txtNr);
            return false;
        }
        // a sign and leading zeros go: 007 is stored and shown as 7
        txtNr->setText(QString::number(txtNr->text().toLongLong()));
    }
    for (QLineEdit* b : {txtNr, txtBezeichnung, txtZBezeichnung}) {
        if (b->text().isEmpty()) {
            Warn(QStringLiteral("Eintrag muss vorhanden sein"));
            FocusIfPossible(b);
            return false;
        }
    }
    // Returns false itself, so that a failed check can warn, move the focus and leave in one
    // statement.
    const auto refuse = [](const QString& text, QLineEdit* box) {
        Warn(text);
        FocusIfPossible(box);
        return false;
    };
    jet::Database& db = Shell::MainDatabase;
    try {
        // only what changed is looked up; the texts are bound, so an apostrophe is a
        // character like any other
        if (txtNr->text().toInt() != NrOrg && GradeNumberTaken(db, txtNr->text().toInt()))
            return refuse(QStringLiteral("Diese Sortennummer ist schon vergeben"), txtNr);
        if (txtBezeichnung->text() != BezeichnungOrg && GradeNameTaken(db, txtBezeichnung->text()))
            return refuse(QStringLiteral("Diese Bezeichnung ist schon vergeben"), txtBezeichnung);
        if (txtZBezeichnung->text() != ZBezeichnungOrg && GradePumpLabelTaken(db, txtZBezeichnung->text()))
            return refuse(QStringLiteral("Diese Zapfstellenbezeichnung ist schon vergeben"), txtZBezeichnung);
    } catch (const std::exception& e) {
        // A lookup that fails counts as a failed check, as it is then unknown whether the value is
        // free.
        Warn(QStringLiteral("Fehler beim Prüfen der Eingaben, Code: ") + ErrorDescription(e));
        return false;
    }
    return true;
}

int frmSEdit::SaveEntry()
{
    return SaveNewOrChanged([this] { return EintragErzeugen(); }, [this] { return EintragBearbeiten(); });
}

bool frmSEdit::EintragErzeugen()
{
    // AddNew comes before the values and Update after them, as the values belong to the row being
    // added. No records are built for the stations here, unlike in EintragBearbeiten.
    return SaveListRow(list_, SavedRow::Appended, [this](jet::Recordset& rs, BusyCursor&) {
        rs.AddNew();
        rs.setValue(QStringLiteral("Nr"), txtNr->text().toInt());
        rs.setValue(QStringLiteral("Bezeichnung"), txtBezeichnung->text());
        rs.setValue(QStringLiteral("ZapfstellenBezeichnung"), txtZBezeichnung->text());
        rs.Update();
        return true;
    });
}

bool frmSEdit::StationsUpdate()
{
    // The progress appears in the dialog's message line. The records sent are those
    // BuildGradeLabelRecords left behind, so it must have run before.
    LabelLinkProgress status(lblMessage);
    return SendPumpConfig(Stock::StationConfigRecords, &status, /*labelsOnly=*/true);
}

int frmSEdit::EintragBearbeiten()
{
    // Shared by the two lambdas below: store sets it during the save, the last one reads it
    // afterwards. It stays false while the pump label is unchanged, so a new number or name alone
    // contacts no station.
    bool send = false;
    const auto store = [&](jet::Recordset& rs, BusyCursor&) {
        // the slots are found through the tanks while these still hold the old number
        if (txtZBezeichnung->text() != ZBezeichnungOrg)
            send = BuildGradeLabelRecords(Shell::MainDatabase, NrOrg, TrimBlanks(txtZBezeichnung->text()),
                                          Stock::StationConfigRecords);
        // the store takes back its own half-written change
        SaveGradeChange(Shell::MainDatabase, rs,
                        {txtNr->text().toInt(), txtBezeichnung->text(), txtZBezeichnung->text()}, NrOrg);
        return true;
    };
    // the grade stays saved whatever the stations answer
    return SaveListRow(list_, SavedRow::Changed, store, [&] {
        if (send)
            StationsUpdate();
    }) ? 1 : 0;
}
