#pragma once
#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Named presets of the fuel report ("Bericht") and of its print dialog ("BDruck"): the
// caller sets Typ, Daten and ActualName, gives btnPerform its caption, hides txtEingabe to
// load (shown, the dialog saves), calls CreateWindowContent and shows the dialog modally.
// Afterwards it reads Daten (the value loaded) and ActualName.
class frmBVorgaben : public QDialog {
    Q_OBJECT
public:
    explicit frmBVorgaben(QWidget* parent = nullptr);

    QString Daten;
    QString ActualName;
    QString Typ;

    // Creates table Vorgaben when it is missing and lists the presets of Typ.
    void CreateWindowContent();
    // Selects the entry equal to the name (case counts) and copies it into the name box.
    void SetList(const QString& name);
    // Loading when txtEingabe is hidden, saving otherwise.
    void btnPerform_Click();
    void btnDelete_Click();
    void lstVorgaben_Click();
    bool LoadMode() const;

    QPushButton* btnClose = nullptr;
    QPushButton* btnPerform = nullptr;
    QPushButton* btnDelete = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtEingabe = nullptr;
    QListWidget* lstVorgaben = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadPresetList();
    void SelectExactly(const QString& name);
};

// The presets dialog as the report window and the report's print dialog open it, centred and
// modal over parent. To save: value is offered under currentName; the result is the name
// the preset has afterwards (currentName when nothing was saved).
QString SavePresetInDialog(QWidget* parent, const QString& typ, const QString& currentName, const QString& value);
// To load: the list shows currentName chosen; the result is the chosen name and its value,
// nullopt when nothing was loaded. A failure of the presets table is reported.
struct LoadedPreset {
    QString name;
    QString value;
};
std::optional<LoadedPreset> LoadPresetInDialog(QWidget* parent, const QString& typ, const QString& currentName);
