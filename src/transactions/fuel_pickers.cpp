#include "transactions/fuel_pickers.h"

#include "platform/Prompt.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmPickList::frmPickList(const QString& caption, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPickList"));
    setWindowTitle(caption);
    setModal(true);
    lstEintraege = new QListWidget(this);
    lstEintraege->setObjectName(QStringLiteral("lstEintraege"));
    btnQuit = new QPushButton(QStringLiteral("&Verwenden"), this);
    btnQuit->setObjectName(QStringLiteral("btnQuit"));
    btnQuit->setToolTip(QStringLiteral("Gewählten Eintrag verwenden"));
    btnAbbrechen = new QPushButton(QStringLiteral("&Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnQuit);
    buttons->addWidget(btnAbbrechen);
    buttons->addStretch();
    auto* main = new QVBoxLayout(this);
    main->addLayout(buttons);
    main->addWidget(lstEintraege, 1);
    connect(btnQuit, &QPushButton::clicked, this, &frmPickList::Verwenden);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstEintraege, &QListWidget::itemDoubleClicked, this, &frmPickList::Verwenden);
    ApplyGlobalFont(this);
}

void frmPickList::AddEntry(qint32 nr, const QString& text)
{
    auto* item = new QListWidgetItem(text, lstEintraege);
    item->setData(Qt::UserRole, nr);
    if (lstEintraege->count() == 1)
        lstEintraege->setCurrentRow(0);
}

void frmPickList::Verwenden()
{
    QListWidgetItem* item = lstEintraege->currentItem();
    if (!item) {
        Prompt::message(QStringLiteral("Ungültige Auswahl"), Prompt::Icon::Warning);
        return;
    }
    PickedNr = item->data(Qt::UserRole).toInt();
    PickedName = item->text();
    accept();
}

namespace Transactions {
StaffChooser OpenStaffChooser;
VehicleChooser OpenVehicleChooser;
}

namespace {

// Fills a pick list, shows it where it was last closed (centred without a key) and returns
// what was chosen.
template <typename Fill>
PickedEntry runPicker(QWidget* parent, const QString& caption, const QString& key, Fill fill)
{
    frmPickList picker(caption, parent);
    try {
        fill(picker);
    } catch (const jet::Error& e) {
        Prompt::message(QStringLiteral("Fehler beim Laden des Fensters, Code: ") + e.description(), Prompt::Icon::Warning);
    }
    if (key.isEmpty())
        CenterAndShowForm(&picker, true);
    else
        ShowFormAtSavedPosition(&picker, key, true);
    return {picker.PickedNr, picker.PickedNr < 0 ? QString() : picker.PickedName};
}

} // namespace

std::vector<PickedEntry> LoadForeignGradeChoices(jet::Database& db)
{
    std::vector<PickedEntry> choices;
    jet::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT Sorte FROM FremdSorten"));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (!rs.value(0).isNull())
            choices.push_back({0, rs.value(0).toString()});
    }
    return choices;
}

std::vector<PumpSlotChoice> LoadPumpSlotChoices(jet::Database& db)
{
    struct Candidate {
        QString station;
        qint32 tank = -1;
    };
    std::vector<Candidate> candidates;
    jet::Recordset stations = db.OpenRecordset(QStringLiteral("SELECT * FROM Stationen;"));
    for (; !stations.IsEOF(); stations.MoveNext()) {
        const QVariant name = stations.value(QStringLiteral("Bezeichnung"));
        if (name.isNull())
            continue;
        for (const char* slot : {"LagerA", "LagerB", "LagerC", "LagerD"}) {
            const QVariant tank = stations.value(QLatin1String(slot));
            if (!tank.isNull() && tank.toInt() > -1)
                candidates.push_back({name.toString(), tank.toInt()});
        }
    }
    std::vector<PumpSlotChoice> choices;
    for (const Candidate& c : candidates) {
        jet::Recordset tank = db.OpenRecordset(QStringLiteral("SELECT * FROM Lager WHERE Nr = ?"), {c.tank});
        if (tank.IsEOF() || tank.isNull(QStringLiteral("Sorte")))
            continue;
        jet::Recordset grade = db.OpenRecordset(QStringLiteral("SELECT Bezeichnung FROM Sorten WHERE Nr = ?"),
                                                {tank.value(QStringLiteral("Sorte")).toInt()});
        if (grade.IsEOF())
            continue;
        choices.push_back({c.station, tank.value(QStringLiteral("Bezeichnung")).toString(), grade.value(0).toString(),
                           jet::currencyValue(jet::currencyUnits(tank.value(QStringLiteral("VK-Preis"))))});
    }
    return choices;
}

namespace {
void addChoices(frmPickList& list, const std::vector<PickedEntry>& choices)
{
    for (const PickedEntry& e : choices)
        list.AddEntry(e.nr, e.name);
}
} // namespace

PickedEntry PickVehicle(QWidget* parent)
{
    if (!Transactions::OpenVehicleChooser)
        return {};
    const QString opener = parent && !parent->objectName().isEmpty() ? parent->objectName() : QStringLiteral("frmTEdit");
    const VehicleListPick pick = Transactions::OpenVehicleChooser(parent, opener);
    return {pick.picked, pick.picked < 0 ? QString() : pick.pickedName};
}

PickedEntry PickPerson(QWidget* parent)
{
    if (!Transactions::OpenStaffChooser)
        return {};
    const StaffListPick pick = Transactions::OpenStaffChooser(parent, QStringLiteral("frmTEdit"));
    return {pick.picked, pick.picked < 0 ? QString() : pick.pickedName};
}

QString PickForeignGrade(QWidget* parent)
{
    return runPicker(parent, QStringLiteral("Quorvel 3-Fremdsorten"), QString(),
                     [](frmPickList& l) { addChoices(l, LoadForeignGradeChoices(Shell::MainDatabase)); })
        .name;
}
