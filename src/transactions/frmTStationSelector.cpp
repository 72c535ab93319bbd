#include "transactions/frmTStationSelector.h"

#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "shell/conversions.h"
#include "shell/help_topics.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "transactions/fuel_save.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <vector>

namespace {

constexpr int kHelpContext = 6700;
constexpr int kColumnTwips[] = {1600, 2200, 1800, 600};

// One pump slot that may become a row.
struct Candidate {
    QString station;
    qint32 tank = -1;
    QString tankName;
    qint32 grade = -1;
    QString gradeName;
    double price = 0;
    bool kept = false;
};

} // namespace

frmTStationSelector::frmTStationSelector(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTStationSelector"));
    setModal(true);
    btnQuit = MakeDialogButton(this, "btnQuit", QStringLiteral("&Weiter"), QStringLiteral("Änderungen sichern, Fenster schließen"));
    btnAbbrechen = MakeDialogButton(this, "btnAbbrechen", QStringLiteral("&Abbrechen"),
                              QStringLiteral("Änderungen verwerfen, Fenster schließen"));
    btnHelp = MakeDialogButton(this, "btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"));
    grdStation = new QTableWidget(this);
    grdStation->setObjectName(QStringLiteral("grdStation"));
    grdStation->setColumnCount(4);
    grdStation->setHorizontalHeaderLabels(
        {QStringLiteral("Station"), QStringLiteral("Lager"), QStringLiteral("Sorte"), QStringLiteral("Preis")});
    grdStation->verticalHeader()->hide();
    grdStation->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdStation->setSelectionMode(QAbstractItemView::SingleSelection);
    grdStation->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnQuit);
    buttons->addWidget(btnAbbrechen);
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    auto* main = new QVBoxLayout(this);
    main->addLayout(buttons);
    main->addWidget(grdStation, 1);

    connect(btnQuit, &QPushButton::clicked, this, &frmTStationSelector::Weiter);
    connect(btnAbbrechen, &QPushButton::clicked, this, &frmTStationSelector::Abbrechen);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kHelpContext); });

    ApplyGlobalFont(this);
    CreateWindowContent();
}

void frmTStationSelector::CreateWindowContent()
{
    setWindowTitle(QStringLiteral("Quorvel 3-Stationen"));
    grdStation->hide();
    grdStation->setRowCount(0);
    jet::Database& db = Shell::MainDatabase;
    try {
        std::vector<Candidate> candidates;
        jet::Recordset stations = db.OpenRecordset(QStringLiteral("SELECT * FROM Stationen;"));
        for (; !stations.IsEOF(); stations.MoveNext()) {
            const QVariant name = stations.value(QStringLiteral("Bezeichnung"));
            if (name.isNull())
                continue;
            for (const char* slot : {"LagerA", "LagerB", "LagerC", "LagerD"}) {
                const QVariant tank = stations.value(QLatin1String(slot));
                if (!tank.isNull() && tank.toInt() > -1) {
                    Candidate c;
                    c.station = name.toString();
                    c.tank = tank.toInt();
                    candidates.push_back(c);
                }
            }
        }
        for (Candidate& c : candidates) {
            jet::Recordset tank = db.OpenRecordset(QStringLiteral("SELECT * FROM Lager WHERE Nr = ?"), {c.tank});
            if (tank.IsEOF() || tank.isNull(QStringLiteral("Sorte")))
                continue;
            c.kept = true;
            c.grade = tank.value(QStringLiteral("Sorte")).toInt();
            c.price = jet::currencyValue(jet::currencyUnits(tank.value(QStringLiteral("VK-Preis"))));
            c.tankName = tank.value(QStringLiteral("Bezeichnung")).toString();
        }
        for (Candidate& c : candidates) {
            if (!c.kept)
                continue;
            jet::Recordset grade = db.OpenRecordset(QStringLiteral("SELECT Bezeichnung FROM Sorten WHERE Nr = ?"), {c.grade});
            if (grade.IsEOF()) {
                c.kept = false;
                continue;
            }
            c.gradeName = grade.value(0).toString();
        }
        for (int i = 0; i < 4; ++i)
            grdStation->setColumnWidth(i, Twips::toPixels(kColumnTwips[i]));
        for (const Candidate& c : candidates) {
            if (!c.kept)
                continue;
            const int row = grdStation->rowCount();
            grdStation->insertRow(row);
            grdStation->setItem(row, 0, new QTableWidgetItem(c.station));
            grdStation->setItem(row, 1, new QTableWidgetItem(c.tankName));
            grdStation->setItem(row, 2, new QTableWidgetItem(c.gradeName));
            grdStation->setItem(row, 3, new QTableWidgetItem(FormatNumber(c.price, QStringLiteral("0.000"))));
        }
        if (grdStation->rowCount() > 0)
            grdStation->setCurrentCell(0, 0);
        grdStation->show();
        resize(Twips::toPixels(6200) + 2 * layout()->contentsMargins().left() + 4, height());
    } catch (const jet::Error& e) {
        QApplication::restoreOverrideCursor();
        Prompt::message(QStringLiteral("Fehler beim Laden des Fensters, Code: ") + e.description(), Prompt::Icon::Warning);
    }
}

void frmTStationSelector::Weiter()
{
    const int row = grdStation->currentRow();
    if (grdStation->isHidden() || row < 0 || row >= grdStation->rowCount()) {
        Prompt::message(QStringLiteral("Ungültige Auswahl"), Prompt::Icon::Warning);
        return;
    }
    CStation = grdStation->item(row, 0)->text();
    CSorte = grdStation->item(row, 2)->text();
    CPreis = FuelNumberFromText(grdStation->item(row, 3)->text());
    done(QDialog::Accepted);
}

void frmTStationSelector::Abbrechen()
{
    CStation.clear();
    CSorte.clear();
    CPreis = 0;
    done(QDialog::Rejected);
}

void frmTStationSelector::reject()
{
    Abbrechen();
}
