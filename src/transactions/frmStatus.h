#pragma once
#include "shell/ListPicker.h"

class QListWidget;
class QPushButton;
class QWidget;

// The status texts of hand-made fuellings (table Status): pick one for the editor, add,
// change and delete the user's own. "Fremdtankung", "Eigentankung" and every text that
// begins with "System" are fixed; "System" is offered once plainly and once per station
// with the station's short name after it.
class frmStatus : public ListPicker {
    Q_OBJECT
public:
    explicit frmStatus(QWidget* parent = nullptr);

    // The buttons' handlers under this window's names.
    void Neu() { btnNeu_Click(); }
    void Bearbeiten() { btnEdit_Click(); }
    void Loeschen() { btnDelete_Click(); }
    void Auswaehlen() { btnSelect_Click(); }
    void Schliessen() { btnQuit_Click(); }
    void EditWeiter() { btnOK_Click(); }
    void EditAbbrechen() { btnCancel_Click(); }

    // Texts that can be neither changed nor deleted here.
    static bool IsProtected(const QString& text);

    QPushButton* btnHelp = nullptr;
    QListWidget* const lstStatus = lstEntries;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    QString Caption() const override;
    QStringList LoadEntries() override;
    void AddEntry(const QString& text) override;
    void RenameEntry(const QString& old, const QString& text) override;
    void DeleteEntry(const QString& text) override;
    QString Refusal(const QString& text, bool deleting) const override;
};
