#include "transactions/fuel_criteria_boxes.h"

#include "platform/Prompt.h"
#include "shell/BusyCursor.h"
#include "shell/conversions.h"
#include "shell/input_checks.h"
#include "shell/window_utils.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Member = ComparedEntry FuelCriteria::*;
using Box = QLineEdit* FuelCriteriaControls::*;
using Op = QPushButton* FuelCriteriaControls::*;
struct Compared {
    Box box;
    Op op;
    Member member;
};
constexpr Compared kCompared[] = {
    {&FuelCriteriaControls::txtMenge, &FuelCriteriaControls::btnMenge, &FuelCriteria::menge},
    {&FuelCriteriaControls::txtPreis, &FuelCriteriaControls::btnPreis, &FuelCriteria::preis},
    {&FuelCriteriaControls::txtPreisL, &FuelCriteriaControls::btnPreisL, &FuelCriteria::preisL},
    {&FuelCriteriaControls::txtKMStand, &FuelCriteriaControls::btnKMStand, &FuelCriteria::kmStand},
    {&FuelCriteriaControls::txtFPtr, &FuelCriteriaControls::btnFPtr, &FuelCriteria::fptr},
    {&FuelCriteriaControls::txtVerbrauch, &FuelCriteriaControls::btnVerbrauch, &FuelCriteria::verbrauch},
    {&FuelCriteriaControls::txtRabatt, &FuelCriteriaControls::btnRabatt, &FuelCriteria::rabatt},
    {&FuelCriteriaControls::txtKM, &FuelCriteriaControls::btnKM, &FuelCriteria::km},
    {&FuelCriteriaControls::txtPPtr, &FuelCriteriaControls::btnPPtr, &FuelCriteria::pptr},
    {&FuelCriteriaControls::txtSchnitt, &FuelCriteriaControls::btnSchnitt, &FuelCriteria::schnitt},
};

} // namespace

void FuelCriteriaControls::ReadCriteria(FuelCriteria& c) const
{
    c.station = lstStation->currentText();
    c.status = lstStatus->currentText();
    c.sorte = txtSorte->text();
    c.fahrzeug = txtFahrzeug->text();
    for (const Compared& k : kCompared)
        c.*k.member = ComparedEntry{(this->*k.box)->text(), (this->*k.op)->text()};
}

void FuelCriteriaControls::WriteCriteria(const FuelCriteria& c) const
{
    lstStation->setEditText(c.station);
    lstStatus->setEditText(c.status);
    txtSorte->setText(c.sorte);
    txtFahrzeug->setText(c.fahrzeug);
    for (const Compared& k : kCompared) {
        (this->*k.box)->setText((c.*k.member).entry);
        (this->*k.op)->setText((c.*k.member).op);
    }
}

void FuelCriteriaControls::ClearCriteria() const
{
    WriteCriteria(FuelCriteria{});
    for (QComboBox* list : {lstStation, lstStatus}) {
        list->setCurrentIndex(-1);
        list->setEditText(QString());
    }
}

QList<QLineEdit*> FuelCriteriaControls::NumberBoxes() const
{
    QList<QLineEdit*> boxes;
    for (const Compared& k : kCompared)
        boxes << this->*k.box;
    return boxes;
}

bool FuelCriteriaControls::HoldsCriterion(const QLineEdit* box) const
{
    return box == txtSorte || box == txtFahrzeug || NumberBoxes().contains(box);
}

bool FuelCriteriaControls::CheckCriterion(QLineEdit* b) const
{
    if (!HoldsCriterion(b))
        return true;
    b->setText(TrimBlanks(b->text()));
    if (b->text().isEmpty() || b == txtSorte || b == txtFahrzeug)
        return true;
    if (b == txtMenge || b == txtPreis || b == txtVerbrauch || b == txtSchnitt || b == txtPreisL) {
        QString out;
        const qint16 r = b == txtPreisL
                             ? CheckDecimalInputFormatted(b->text(), out, 0, 100000000, QStringLiteral("0.000"))
                             : CheckDecimalInput(b->text(), out, 0, 100000000);
        if (r == kDecimalValid)
            b->setText(out);
        return r != kDecimalInvalid;
    }
    return CheckIntegerRange(b->text(), 0, 99999999);
}

QPushButton* MakeOperatorButton(QWidget* parent, const char* name)
{
    auto* op = MakeDialogButton(parent, name, QStringLiteral("="), QStringLiteral("Vergleichsoperator wechseln"));
    QFont bold = op->font();
    bold.setBold(true);
    op->setFont(bold);
    op->setFixedWidth(28);
    return op;
}

QList<QWidget*> AddComparedCriterion(QGridLayout* grid, int row, int column, QLabel* caption, QLineEdit*& box,
                                     const char* boxName, QPushButton*& op, const char* opName)
{
    QWidget* parent = caption->parentWidget();
    box = MakeNamedBox(parent, boxName, 30);
    op = MakeOperatorButton(parent, opName);
    QObject::connect(op, &QPushButton::clicked, parent, [o = op] { o->setText(NextOperator(o->text())); });
    grid->addWidget(caption, row, column);
    grid->addWidget(box, row, column + 1);
    grid->addWidget(op, row, column + 2);
    return {caption, box, op};
}

QList<QWidget*> FuelCriteriaControls::AddNumberRows(QWidget* parent, QGridLayout* g, QLabel* kmStandCaption,
                                                    int fahrzeugSpan)
{
    const auto caption = [parent](const char* text) { return MakeRightLabel(parent, QString::fromUtf8(text)); };
    AddComparedCriterion(g, 3, 0, caption("Menge"), txtMenge, "txtMenge", btnMenge, "btnMenge");
    txtFahrzeug = MakeNamedBox(parent, "txtFahrzeug", 30);
    g->addWidget(caption("Kennzeichen"), 3, 3);
    g->addWidget(txtFahrzeug, 3, 4, 1, fahrzeugSpan);
    AddComparedCriterion(g, 4, 0, caption("Preis"), txtPreis, "txtPreis", btnPreis, "btnPreis");
    AddComparedCriterion(g, 4, 3, caption("Preis/L"), txtPreisL, "txtPreisL", btnPreisL, "btnPreisL");
    AddComparedCriterion(g, 5, 0, caption("FPtr"), txtFPtr, "txtFPtr", btnFPtr, "btnFPtr");
    AddComparedCriterion(g, 5, 3, caption("Rabatt"), txtRabatt, "txtRabatt", btnRabatt, "btnRabatt");
    QList<QWidget*> standardOnly;
    standardOnly << AddComparedCriterion(g, 6, 0, kmStandCaption, txtKMStand, "txtKMStand", btnKMStand, "btnKMStand")
                 << AddComparedCriterion(g, 6, 3, caption("KM"), txtKM, "txtKM", btnKM, "btnKM")
                 << AddComparedCriterion(g, 7, 0, caption("Verbrauch"), txtVerbrauch, "txtVerbrauch", btnVerbrauch,
                                         "btnVerbrauch")
                 << AddComparedCriterion(g, 7, 3, caption("PPtr"), txtPPtr, "txtPPtr", btnPPtr, "btnPPtr")
                 << AddComparedCriterion(g, 8, 0, caption("Schnitt"), txtSchnitt, "txtSchnitt", btnSchnitt, "btnSchnitt");
    return standardOnly;
}

TankSelectionChoices FillStationLists(jet::Database& db, QComboBox* station, QComboBox* status)
{
    station->clear();
    status->clear();
    TankSelectionChoices choices = LoadTankSelectionChoices(db);
    station->addItems(choices.stations);
    status->addItems(choices.statuses);
    if (!choices.ok)
        Prompt::message(QStringLiteral("Fehler beim Laden des Fensters, Code: ") + choices.error, Prompt::Icon::Warning);
    return choices;
}

bool BuildSelectionInto(QString& sql, const std::function<SelectionSql()>& build)
{
    sql.clear();
    const SelectionSql s = [&] {
        BusyCursor busy;
        return build();
    }();
    if (!s.ok) {
        Prompt::message(QStringLiteral("Fehler beim Erzeugen der Selektion, Code: ") + s.error, Prompt::Icon::Warning);
        return false;
    }
    sql = s.sql;
    return true;
}
