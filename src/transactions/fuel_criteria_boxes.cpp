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
using Boxes = FuelCriteriaBoxes::Compared FuelCriteriaBoxes::*;
constexpr std::pair<Boxes, Member> kCompared[] = {
    {&FuelCriteriaBoxes::menge, &FuelCriteria::menge},         {&FuelCriteriaBoxes::preis, &FuelCriteria::preis},
    {&FuelCriteriaBoxes::preisL, &FuelCriteria::preisL},       {&FuelCriteriaBoxes::kmStand, &FuelCriteria::kmStand},
    {&FuelCriteriaBoxes::fptr, &FuelCriteria::fptr},           {&FuelCriteriaBoxes::verbrauch, &FuelCriteria::verbrauch},
    {&FuelCriteriaBoxes::rabatt, &FuelCriteria::rabatt},       {&FuelCriteriaBoxes::km, &FuelCriteria::km},
    {&FuelCriteriaBoxes::pptr, &FuelCriteria::pptr},           {&FuelCriteriaBoxes::schnitt, &FuelCriteria::schnitt},
};

} // namespace

void FuelCriteriaBoxes::read(FuelCriteria& c) const
{
    c.station = station->currentText();
    c.status = status->currentText();
    c.sorte = sorte->text();
    c.fahrzeug = fahrzeug->text();
    for (const auto& [boxes, member] : kCompared)
        c.*member = ComparedEntry{(this->*boxes).text->text(), (this->*boxes).op->text()};
}

void FuelCriteriaBoxes::write(const FuelCriteria& c) const
{
    station->setEditText(c.station);
    status->setEditText(c.status);
    sorte->setText(c.sorte);
    fahrzeug->setText(c.fahrzeug);
    for (const auto& [boxes, member] : kCompared) {
        (this->*boxes).text->setText((c.*member).entry);
        (this->*boxes).op->setText((c.*member).op);
    }
}

void FuelCriteriaBoxes::clear() const
{
    write(FuelCriteria{});
    for (QComboBox* list : {station, status}) {
        list->setCurrentIndex(-1);
        list->setEditText(QString());
    }
}

QList<QLineEdit*> FuelCriteriaBoxes::numberBoxes() const
{
    QList<QLineEdit*> boxes;
    for (const auto& entry : kCompared)
        boxes << (this->*entry.first).text;
    return boxes;
}

bool FuelCriteriaBoxes::holds(const QLineEdit* box) const
{
    return box == sorte || box == fahrzeug || numberBoxes().contains(box);
}

bool FuelCriteriaBoxes::check(QLineEdit* b) const
{
    if (!holds(b))
        return true;
    b->setText(TrimBlanks(b->text()));
    if (b->text().isEmpty() || b == sorte || b == fahrzeug)
        return true;
    if (b == menge.text || b == preis.text || b == verbrauch.text || b == schnitt.text || b == preisL.text) {
        QString out;
        const qint16 r = b == preisL.text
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

FuelCriteriaBoxes FuelCriteriaControls::Boxes() const
{
    return {lstStation, lstStatus, txtSorte, txtFahrzeug, {txtMenge, btnMenge}, {txtPreis, btnPreis},
            {txtPreisL, btnPreisL}, {txtKMStand, btnKMStand}, {txtFPtr, btnFPtr}, {txtVerbrauch, btnVerbrauch},
            {txtRabatt, btnRabatt}, {txtKM, btnKM}, {txtPPtr, btnPPtr}, {txtSchnitt, btnSchnitt}};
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
