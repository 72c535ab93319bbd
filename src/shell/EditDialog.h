#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace jet {
class Recordset;
}

class BusyCursor;
class ListWindow;
class QCheckBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The modal editor of one row of a list window, shared by every editor of the program.
//
// The list hands the row over as two text arrays (field names and values, one slot per
// grid column and one empty slot at the end), sets Mode and the caption, calls the
// editor's SetTextFields and shows it. Boxes turn yellow while they have the focus and are
// trimmed and checked when left; a refused entry keeps the focus. "&Weiter" checks the
// whole entry and saves by Mode; Continue tells the opener what happened, and only a save
// with a result other than 0 closes the dialog. Escape, "&Abbrechen" and the close box
// leave without writing anything.
class EditDialog : public QDialog {
    Q_OBJECT
public:
    explicit EditDialog(QWidget* parent = nullptr);

    // "N" new row, "E" change of the handed-over row, "S" selection.
    QString Mode;
    // The save's result after "&Weiter"; 0 while nothing was saved.
    int Continue = 0;
    // User columns shown as extra text fields (see AddUserField).
    int FieldCount = 0;
    // The text a box held when it got the focus.
    QString FocusText;

    // "Quorvel 3-Neu", "Quorvel 3-Bearbeiten", "Quorvel 3-Selektion"; other modes the title alone.
    static QString CaptionFor(const QString& mode);
    // Sets the caption that belongs to Mode.
    void SetModeCaption();

    // The value handed over under a field name (exact comparison), "" when there is none.
    static QString HandedOverValue(const QStringList& names, const QStringList& values, const QString& name);

    // A box of this dialog: yellow while it has the focus, trimmed and checked when left.
    // The check gets the trimmed box and returns false to refuse the entry (it has shown its
    // warning); the focus then goes back to the box. A read-only box is left alone.
    using FieldCheck = std::function<bool(QLineEdit*)>;
    void WatchField(QLineEdit* box, FieldCheck check = {}, bool trim = true);
    // Checks of the editors' boxes; an empty box passes, a refused one has had its warning.
    // A date, written back as checked.
    static bool DateBoxCheck(QLineEdit* box);
    // A whole number within the bounds, written back as its plain value (+7 as 7, 0042 as 42).
    static FieldCheck WholeNumberCheck(double minimum, double maximum);
    // A decimal within the bounds, written back with two decimals and the decimal comma.
    static FieldCheck DecimalCheck(float minimum, float maximum);
    // What the focus events do, callable by tests and by the handlers themselves.
    void EnterField(QLineEdit* box);
    bool LeaveField(QLineEdit* box, bool runCheck = true);

    // A user column: a label with the field's name and a text box with the value, below the
    // ones before; the box remembers the hand-over slot of its field (property "slot").
    QLineEdit* AddUserField(const QString& fieldName, const QString& value, int slot);
    QList<QLineEdit*> txtFeld;
    QList<QLabel*> lblFeld;
    // The user columns' texts kept for the next selection: box k (from 1) in slot
    // `slotBase` + k, as far as there are `maxColumns` slots; the boxes after them are not
    // kept. The load leaves the boxes without a slot as they are.
    void StoreUserFields(QStringList& store, int slotBase, int maxColumns) const;
    void LoadUserFields(const QStringList& store, int slotBase, int maxColumns);
    // Before the whole entry is checked: each user column's box in `colour`, then trimmed.
    void ResetUserFields(const QColor& colour);

    // The opening steps that a list runs for every editor (ListWindow::RunEditor), after Mode
    // and the caption are set: the controls that belong to the mode, the filling from the
    // handed-over row, and what the editor does last before it shows.
    virtual void ApplyModeVisibility() {}
    virtual void SetTextFields() {}
    virtual void BeforeShow() {}

    // The handlers of the confirm and cancel buttons.
    void Weiter();
    void Abbrechen();
    // True while a save runs; the buttons are disabled and Escape waits.
    bool Saving() const { return saving_; }

    static const QColor& FocusColour();

protected:
    // The whole entry may be saved; shows its own message and moves the focus otherwise.
    virtual bool CheckChanges() = 0;
    // Runs after CheckChanges and before the save; false stops quietly.
    virtual bool PrepareSave() { return true; }
    // Saves by Mode; 0 keeps the dialog open.
    virtual int SaveEntry() = 0;
    // A save of a new row calls this once the row is in the table. Should the save still fail
    // after that point, a second "&Weiter" would store the row twice: the dialog says that the
    // row is stored and closes with NewRowResult instead of staying open.
    void NewRowStored() { newRowStored_ = true; }
    static constexpr int NewRowResult = -1;

    // The save of an editor of new and changed rows by Mode: for "N" NewRowResult once
    // `create` stored the row (0 when it did not), for "E" the result of `change`; in any
    // other mode nothing is saved here (0).
    int SaveNewOrChanged(const std::function<bool()>& create, const std::function<int()>& change) const;

    // The list after a save through its recordset: told of the appended or changed row, which
    // becomes its current row, and its grid shown again when it holds rows. The caller
    // highlights the row (ListWindow::HiliteGrid) once the rest of its save has run.
    enum class SavedRow { Appended, Changed };
    static void RefreshListAfterSave(ListWindow& list, SavedRow row);

    // The save of a row that no station knows before it is stored, through the list's
    // recordset and under the hourglass: `store` writes the row (AddNew or Edit, the fields,
    // Update), or returns false to stop quietly after its own message (having ended the
    // hourglass first). Then the list shows the row (RefreshListAfterSave), `afterShown` runs
    // (a send to the stations: the row stays saved whatever they answer) and the row is
    // highlighted. A failure drops the pending row or change and is reported ("Fehler beim
    // Erzeugen eines Eintrags, Code: " for a new row, "Fehler beim Bearbeiten eines Eintrags,
    // Code: " for a change); false then. A new row counts as stored (NewRowStored) as soon as
    // `store` returns true, so that a failure of the list's refresh never stores it twice.
    using RowStore = std::function<bool(jet::Recordset& rs, BusyCursor& busy)>;
    bool SaveListRow(ListWindow& list, SavedRow row, const RowStore& store,
                            const std::function<void()>& afterShown = {});

    // The save of a row that the stations know (staff and vehicles), one flow for every such
    // editor. The row goes through the list's recordset.
    struct StationRowSave {
        ListWindow* list = nullptr;
        QString table;   // the list's table, whose rows have their counter in Nr
        // Writes the row: AddNew or Edit, the fields, Update (the table's checks throw).
        std::function<void(jet::Recordset&)> store;
        // Whether the stations must hear of it: for a new row asked once it is stored (its Nr
        // is known then), for a change asked before anything is written.
        std::function<bool()> concernsStations;
        // Sends the row to every station; false when one of them refused it.
        std::function<bool()> sendToStations;
        // Hides the exchange's status line again.
        std::function<void()> endExchange;
    };
    // A new row is stored first and stays whatever the stations answer; then it is sent.
    // False, after its message, when the row could not be stored.
    bool SaveNewStationRow(const StationRowSave& save);
    // A changed row is written on trial first (through a recordset of its own) and rolled back
    // at once, so that a row the table refuses reaches no station; then the stations get it, and only when every one took it
    // is the row stored. No transaction stays open while a station is waited for.
    // 0: nothing stored; 1: stored; 2: stored and sent.
    int SaveChangedStationRow(const StationRowSave& save);

    // The two buttons that confirm and cancel; disabled while a save runs.
    void ConnectButtons(QPushButton* confirm, QPushButton* cancel);
    // The confirm, cancel and help buttons of an editor.
    struct ButtonRow {
        QPushButton* confirm = nullptr;
        QPushButton* cancel = nullptr;
        QPushButton* help = nullptr;
    };
    // Adds them to `row`, left to right: "&Weiter" named `confirmName`, "&Abbrechen" and "?",
    // whose tips say what is kept or dropped (`kept`: "Änderungen", "Eingaben"); the first two
    // connected as ConnectButtons does, "?" opening the help topic `helpContext`.
    ButtonRow AddButtonRow(QHBoxLayout* row, const char* confirmName, const QString& kept, int helpContext);
    // The same for an editor whose help topic is known only when "?" is clicked.
    using HelpTopic = std::function<int()>;
    ButtonRow AddButtonRow(QHBoxLayout* row, const char* confirmName, const QString& kept, HelpTopic helpTopic);
    // What follows the button row in the top row of an editor of a station row: "X"
    // (btnClear, tip `clearTip`, hidden: the selection shows it), "Nr:" (lblNrLabel), the
    // number (lblNr) and the framed message line (lblMessage, hidden, stretching); `top` is
    // then added to `outer`, and below it "Aktualisieren erzwingen" (chkForce).
    struct RecordHeader {
        QPushButton* clear = nullptr;
        QLabel* nrLabel = nullptr;
        QLabel* nr = nullptr;
        QLabel* message = nullptr;
        QCheckBox* force = nullptr;
    };
    RecordHeader AddRecordHeader(QVBoxLayout* outer, QHBoxLayout* top, const QString& clearTip);
    // The framed message line of an editor that talks to the stations (lblMessage), hidden
    // until an exchange shows it.
    QLabel* MakeMessageLine();
    // One box of an editor's grid: a caption (named "lbl" and the box's name without "txt")
    // in column `column` * `stride` and the box right of it, over `span` columns of the grid;
    // `maxLength` 0 leaves the length open. The box is as wide as its field asks
    // (FitBoxToItsField).
    struct GridBox {
        QLineEdit** box;
        const char* name;
        QString caption;
        int maxLength;
        int row;
        int column;
        int span = 1;
    };
    QLineEdit* AddGridBox(QGridLayout* grid, int stride, const GridBox& box);
    // The boxes in the order listed (which is also the tab order).
    void AddGridBoxes(QGridLayout* grid, int stride, std::initializer_list<GridBox> boxes);
    // The two deadlines with their reasons ("Termin 1"/"Grund 1", "Termin 2"/"Grund 2") in the
    // rows `row` and `row` + 1.
    void AddDeadlineBoxes(QGridLayout* grid, int stride, int row, QLineEdit*& termin1, QLineEdit*& grund1,
                          QLineEdit*& termin2, QLineEdit*& grund2);
    // The "Gruppe" row: its caption in column 0 and the eight boxes "1".."8" (chkGruppe_0..7)
    // on the frame pnlGruppe, which spans `span` columns from column 1.
    using GroupBoxes = std::array<QCheckBox*, 8>;
    QFrame* AddGroupRow(QGridLayout* grid, int row, int span, GroupBoxes& boxes);
    // Ticks the boxes whose bit is set in the handed-over value; an empty value is stored back
    // as "0".
    static void TickGroupBits(QString& value, const GroupBoxes& boxes);
    // The bits of the ticked boxes (box k is bit k).
    static int GroupBitsOf(const GroupBoxes& boxes);
    // Where AddUserField puts its pairs; the subclass places it in its layout.
    QGridLayout* userFieldLayout() const { return userFields_; }

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // In the selection: every watched box checked for a text the SQL cannot take.
    bool SelectionTextsAccepted();

    QGridLayout* userFields_ = nullptr;
    QWidget* userFieldHost_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool saving_ = false;
    bool leaving_ = false;
    bool newRowStored_ = false;
    // Set from the closing of the dialog until it is shown again: the box that had the focus
    // loses it as the window goes, and an entry nobody wants any more is not checked.
    bool closed_ = false;
    QList<QLineEdit*> watched_;
    QList<FieldCheck> checks_;
    QList<bool> trims_;

protected:
    QWidget* userFieldHost() const { return userFieldHost_; }
};
