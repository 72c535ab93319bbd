#pragma once
#include "shell/EditDialog.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

class QVBoxLayout;

// The editor of a row that the stations know (a person, a vehicle): a new row ("N"), a change
// of the handed-over row ("E") and the list's selection ("S"). A new row is stored first and
// then sent to the stations; a change the stations must know is sent first and stored only
// when every active station took it. The selection keeps the boxes' texts for the next one.
// An editor of such a row states its table, its boxes and its rules; the flow is this one.
class StationRowEditor : public EditDialog {
    Q_OBJECT
public:
    // `table`: the list's table, whose rows have their counter in Nr.
    StationRowEditor(ListWindow& list, const QString& table, QWidget* parent = nullptr);

    // The save of a new row; false, after its message, when the row could not be stored.
    bool EintragErzeugen();
    // The save of a change: 0 nothing stored, 1 stored without the stations, 2 stored and sent.
    int EintragBearbeiten();
    // Whether the change must go to the stations.
    virtual bool BerechneDifferenz() = 0;
    // Sends the entry to every active station (mode "N" new, "E" change) with the editor's
    // status line; true when every active station took it.
    virtual bool StationsUpdate(const QString& mode) = 0;
    // The selection ("S"): the filled boxes become the list's query, and the list is loaded
    // with it. 2 criteria applied, 1 no criteria (every row), 0 failure (the dialog stays open).
    virtual int SelectionErzeugen() = 0;
    // The boxes to the kept selection texts and back.
    virtual void SaveFieldValues() = 0;
    virtual void LoadFieldValues() = 0;
    // The selection starts from the texts kept by the last one.
    void BeforeShow() override;
    // The group bits of the ticked boxes.
    int GroupBits() const;

    // Where the selection's texts are kept: the lock in `lockSlot`, the eight groups from
    // `firstGroupSlot`, user column k (from 1) in `userSlotBase` + k as far as there is room
    // for `maxUserColumns` (see StoreUserFields).
    struct KeptSlots {
        int lockSlot;
        int firstGroupSlot;
        int userSlotBase;
        int maxUserColumns;
    };

    QPushButton* btnQuit = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnClear = nullptr;
    QLabel* lblNrLabel = nullptr;
    QLabel* lblNr = nullptr;
    QLabel* lblMessage = nullptr;
    QCheckBox* chkForce = nullptr;
    QCheckBox* chkSperre = nullptr;
    QLineEdit* txtTermin1 = nullptr;
    QLineEdit* txtGrund1 = nullptr;
    QLineEdit* txtTermin2 = nullptr;
    QLineEdit* txtGrund2 = nullptr;
    QLineEdit* txtNotiz = nullptr;
    QFrame* pnlGruppe = nullptr;
    GroupBoxes chkGruppe{};

protected:
    // By Mode: "N" stores the new row, "E" the change, "S" runs the selection (its "no
    // criteria" reported as 3) and keeps the boxes' texts once it took effect.
    int SaveEntry() override;

    // What the editor tells of its row.
    // Writes the row as the boxes hold it now (AddNew or Edit, the fields, Update); the
    // entry is taken when the save starts.
    virtual std::function<void(jet::Recordset&)> RowStore(bool change) const = 0;
    // Whether the stations keep rows of this table at all (checked first).
    virtual bool StationsKeepRows() const { return true; }
    // Whether a row of this Nr can be sent (it has an ID8 of its own).
    virtual bool NrSendable(qint32 nr) const = 0;

    ListWindow& list() const { return list_; }
    // The Nr of the list's current row.
    qint32 CurrentNr() const;

    // The button row ("&Weiter" btnQuit, "&Abbrechen", "?") and the record header after it in
    // the top row, then "Aktualisieren erzwingen" below (see AddButtonRow, AddRecordHeader).
    void AddRecordTop(QVBoxLayout* outer, const QString& kept, int helpContext, const QString& clearTip);
    // The header for Mode: a new row shows no number and nothing to force; the selection
    // neither "Nr:" nor the force box, but its "X".
    void ShowHeaderForMode();
    void SetGroups(bool ticked);

    // The filling from the handed-over row: the number, the deadlines (a stored "00:00:00" is
    // none), the lock, the groups; every other field goes to `own`, and one `own` does not
    // take (false) becomes a user column. `own` may change the handed-over value. The
    // selection starts with no group ticked.
    using OwnField = std::function<bool(const QString& name, QString& value)>;
    void FillFromRow(QStringList& names, QStringList& values, const OwnField& own);

    // A box of the check of the whole entry, in the order the check runs.
    struct EntryBox {
        QLineEdit* box;
        FieldCheck check = {};
    };
    // How the check colours the boxes back: every box before its check, or only a checked box
    // once it passed (the others keep their colour).
    enum class EntryColour { EveryBoxFirst, CheckedOncePassed };
    // Each box trimmed and checked in order (a refused box gets the focus back), the user
    // columns reset; a new or changed row then needs text in every `required` box ("Eintrag
    // muss vorhanden sein", the focus on the first empty one).
    bool CheckWholeEntry(const QList<EntryBox>& boxes, EntryColour colour, const QList<QLineEdit*>& required);

    // The selection: `apply` sets the list's query from the boxes and says whether it holds
    // any criterion; then the list is loaded. Returns as SelectionErzeugen.
    int RunSelection(const std::function<bool()>& apply);

    // The kept selection texts: box i in slot i (nullptr: a slot of another control), the
    // lock, the eight groups ("1" ticked, "0" not) and the user columns (see KeptSlots).
    void KeepSelection(QStringList& store, const QList<QLineEdit*>& boxes, const KeptSlots& kept) const;
    // The texts back into the boxes and the user columns; the editor restores its own checks.
    void RestoreSelectionTexts(const QStringList& store, const QList<QLineEdit*>& boxes, const KeptSlots& kept);
    static QString CheckedSlot(const QCheckBox* box);

    // "X": the boxes and the user columns emptied, the lock and the groups cleared.
    void ClearEntry(std::initializer_list<QLineEdit*> boxes);

private:
    StationRowSave rowSave(bool change);
    // Hides the exchange's status line again.
    void endExchange();

    ListWindow& list_;
    QString table_;
};
