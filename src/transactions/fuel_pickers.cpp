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

QString PersonDisplayName(const QString& name, const QString& vorname)
{
    if (name.isEmpty())
        return vorname;
    if (vorname.isEmpty())
        return name;
    return name + QLatin1Char(' ') + vorname;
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

PickedEntry PickVehicle(QWidget* parent)
{
    return runPicker(parent, QStringLiteral("Quorvel 3-Fuhrpark"), QStringLiteral("Fuhrpark"), [](frmPickList& l) {
        jet::Recordset rs = Shell::MainDatabase.OpenRecordset(
            QStringLiteral("SELECT Nr, Kennzeichen FROM Fuhrpark ORDER BY Kennzeichen"));
        for (; !rs.IsEOF(); rs.MoveNext())
            l.AddEntry(rs.value(0).toInt(), rs.value(1).toString());
    });
}

PickedEntry PickPerson(QWidget* parent)
{
    return runPicker(parent, QStringLiteral("Quorvel 3-Personal"), QStringLiteral("Personal"), [](frmPickList& l) {
        jet::Recordset rs = Shell::MainDatabase.OpenRecordset(
            QStringLiteral("SELECT Nr, Name, Vorname FROM Personal ORDER BY Name"));
        for (; !rs.IsEOF(); rs.MoveNext())
            l.AddEntry(rs.value(0).toInt(), PersonDisplayName(rs.value(1).toString(), rs.value(2).toString()));
    });
}

QString PickForeignGrade(QWidget* parent)
{
    return runPicker(parent, QStringLiteral("Quorvel 3-Fremdsorten"), QString(), [](frmPickList& l) {
               jet::Recordset rs = Shell::MainDatabase.OpenRecordset(QStringLiteral("SELECT Sorte FROM FremdSorten"));
               for (; !rs.IsEOF(); rs.MoveNext()) {
                   if (!rs.value(0).isNull())
                       l.AddEntry(0, rs.value(0).toString());
               }
           })
        .name;
}
