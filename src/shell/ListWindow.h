#pragma once
#include "shell/BusyCursor.h"
#include "shell/list_model.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class IniWrites;

class EditDialog;
namespace jet { class Database; }
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
class QKeyEvent;
class QMouseEvent;

// What a list window names for itself.
struct ListWindowSetup {
    QString windowName;      // the window's objectName ("frmTankDaten")
    QString captionSuffix;   // after "Quorvel 3" ("-Tankdaten")
    QString iniPrefix;       // prefix of the layout keys ("Fueldata")
    QString placementKey;    // key of the window placement ("Tankdaten")
    int helpContext = 0;
    // A double click runs the edit command also without a station link (connection mode
    // 2); a list whose edit needs the stations says false. Enter acts in every mode.
    bool doubleClickEditsWithoutLink = true;
    // A list without record counter (its label and caption hidden).
    bool showsCounter = true;
    // A list whose columns keep their order: no move with the right mouse button and no
    // stored sequence key.
    bool movableColumns = true;
    // A list that keeps no layout in the INI file: no sort column, widths or order read at
    // opening or written at closing; it opens with its own query and columns as they are.
    bool storesLayout = true;
    // A list whose opener places it: no placement written at closing.
    bool keepsPlacement = true;
    // A list in one fixed order: no header click, no Shift+Left/Right.
    bool sortsByHeader = true;
    // A list that never talks to a station: no status line.
    bool hasMessageLabel = true;
    // A list that scrolls its grid with the wheel the grid's own way.
    bool hooksMouseWheel = true;
    // A list whose keys in the grid are never held back while a row highlight is due.
    bool holdsKeysWhileHighlighting = true;
    // A list long enough that its first screen should not wait for its last row: the rows
    // are keyed in steps after the first screen, input keeps going meanwhile, and the
    // record counter shows the count once it is known.
    bool keysInSteps = false;
};

// The common shape of the program's list windows (fuellings, vehicles, staff, tanks,
// deliveries): a toolbar with the standard buttons and a record counter over a grid of the
// rows of one table. The grid is sorted by a header click (ascending, descending, ascending
// ...), the current row is highlighted in yellow, the column widths and order and the sort
// column are kept in the INI file, columns are moved with the right mouse button, and the
// current row is handed to an editor. Each list says what it shows: its query, its columns,
// the text of its formatted cells and its own commands.
class ListWindow : public QWidget {
    Q_OBJECT
public:
    ~ListWindow() override;

    // The window that opened the list ("frmStart", or the editor or dialog that uses the list
    // as a chooser); the main window comes back at closing only for "frmStart".
    QString ParentWin;

    // ---- Pick mode: another window opens the list modal as the chooser of one row ----------
    // How the opener arranges the list before it shows.
    enum class PickToolbar {
        Unchanged,
        // "&Verwenden" a little wider, print and export hidden (the rest moves along)
        Compact,
    };
    struct PickModeSetup {
        QString parentWin;                 // the opener's form name
        bool useTip = false;               // "&Verwenden" says "Gewählten Eintrag verwenden"
        PickToolbar toolbar = PickToolbar::Unchanged;
        std::optional<qint32> preselectNr; // the row with this Nr highlighted at the start
    };
    // The whole opening of a chooser: ParentWin, the list's own preparation (PrepareForPick),
    // "&Verwenden", the toolbar, the rows, the preselected row, then the modal show under the
    // list's placement. Returns when the list has closed; what was picked is the list's to
    // publish (UseHighlightedRow).
    void ShowAsChooser(const PickModeSetup& setup);
    // The opener's changes without the load and the show, for an opener that loads itself.
    void EnterPickMode(const PickModeSetup& setup);
    // True while "&Schließen" reads "&Verwenden".
    bool PickMode() const;
    // "&Schließen", or "&Verwenden": the highlighted row is taken and the list closes.
    void btnQuit_Click();

    // Sets the window up and loads it: columns, rows, stored sort column and layout.
    void CreateWindowContent();
    // Enables or disables the list's command buttons together.
    virtual void EnableButtons();
    virtual void DisableButtons();
    // Loads the rows: 1 rows loaded, 2 no rows, 0 error (reported). t = -1 first rebuilds
    // the columns; any other value keeps them with their widths and order.
    short LadeTabelle(short t);
    // Sorts by a column: ascending at the first call, then it toggles the direction.
    void SortGrid(int column);
    // Selects the recordset's current row in the grid (and only that one).
    void HiliteGrid();
    // The default layout ("Tabelleneinstellungen rücksetzen?").
    void btnSpaltenbreiten_Click();
    // Writes the layout keys of the list (done when the window closes).
    void SaveLayout(IniWrites& ini);

    int SortColumn = 0;
    int LeftColumn = 0;
    int DragColumn = -1;
    bool ColumnDragActive = false;
    bool NavigationPending = false;
    bool FirstPaintDone = false;

    QFrame* pnlButtons = nullptr;
    QPushButton* btnQuit = nullptr;
    QPushButton* btnNeu = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnSelekt = nullptr;
    QPushButton* btnX = nullptr;
    QPushButton* btnDatei = nullptr;
    QPushButton* btnDruck = nullptr;
    QPushButton* btnSpaltenbreiten = nullptr;
    QPushButton* btnHelp = nullptr;
    QLabel* lblRecords = nullptr;
    QLabel* Label5 = nullptr;
    // The status line of a station exchange started from the list; hidden otherwise.
    QLabel* lblMessage = nullptr;
    QTableView* grdDaten = nullptr;
    ListModel* datDaten = nullptr;   // the list's rows and its recordset

    // The display positions and widths (twips) of the columns, in index order.
    std::vector<int> ColumnPositions() const;
    std::vector<int> ColumnWidths() const;
    // Which columns the grid hides, in index order.
    std::vector<bool> HiddenColumns() const;
    // Gives a column a display position; false when the grid refuses it.
    bool SetColumnPosition(int column, int position);
    void SetColumnWidth(int column, int twips);
    // Scrolls the grid so that the column stands at its left edge.
    void ScrollToColumn(int column);
    // The column under an x position of the grid, -1 when none.
    int ColumnAt(int x) const;
    // Moves a column to the display position of another (a right-button drag).
    void MoveColumn(int dragged, int target);
    // The current row handed to an editor: per column in index order its data field (empty
    // for a computed column) and the stored value as text (empty for Null), then one empty
    // element each. Throws when there is no current row.
    void CurrentRowFields(QStringList& names, QStringList& values) const;
    // The hand-over for an editor opened in mode ("N", "E", "S"): the names of every column
    // and, in mode "E" only, the current row's values. Throws as CurrentRowFields.
    void HandOverRow(const QString& mode, QStringList& names, QStringList& values) const;
    // The opening of an editor, the same for every list: the list's buttons disabled, the
    // editor given its mode and caption and the mode's controls, the row handed over and
    // filled in, the editor shown modal in the middle of the screen; afterwards the buttons
    // enabled again and the focus in the grid. Returns the editor's Continue (0 when the
    // row could not be handed over, which has been reported).
    int RunEditor(EditDialog& editor, const QString& mode, QStringList& names, QStringList& values);
    // True without a station link (connection mode 2).
    static bool NoStationLink();
    bool GridUsable() const;   // enabled and visible
    void FocusGrid();

    // The red "&X" while the list shows a selection or another narrowed query.
    void SetFilterMark(bool filtered);
    bool FilterMarked() const;

protected:
    // The list shows rows of `db`, which outlives it.
    ListWindow(ListWindowSetup setup, jet::Database& db, QWidget* parent);

    // The database the list shows and changes.
    jet::Database& Db() const { return db_; }

    // The row below the standard buttons, where a list adds controls of its own.
    QHBoxLayout* ExtraRow() const { return extraRow_; }

    // ---- What each list says -------------------------------------------------------
    virtual std::vector<ListColumn> MakeColumns() = 0;
    virtual QString BuildSQL() = 0;
    // The list's ORDER BY variable and the clauses around the sort field.
    virtual QString& SortOrder() = 0;
    virtual QString SortField(int column) const;
    virtual QString AscendingOrder(const QString& field) const = 0;
    virtual QString DescendingOrder(const QString& field) const = 0;
    virtual QString UnsortedOrder() const = 0;
    // The text of a formatted or computed cell, and a cell's text colour.
    virtual QString CellText(int row, int column, const QVariant& value);
    virtual QColor CellColour(int row, int column, const QVariant& value);
    virtual int DefaultColumnWidth(const QString& caption) const = 0;
    // A value typical of a column (a date with its time, a station's name); a column without
    // a stored width is made wide enough for it and for its caption. Empty: the caption only.
    virtual QString TypicalCellText(const ListColumn& column) const { return {}; }
    // The captions of the columns a stored layout of `storedCount` columns was written for,
    // when those are not the columns the list shows now (another operation mode under the
    // same keys); the stored widths and order then go by name. Empty: the layout is the
    // list's own and goes by column index.
    virtual QStringList StoredLayoutCaptions(int storedCount) const { return {}; }
    // After each rebuild of the columns, for a list with widths of its own.
    virtual void ColumnsBuilt() {}
    // The buttons that EnableButtons and DisableButtons switch.
    virtual QList<QPushButton*> CommandButtons() const;
    // After the highlight: publish the current row (selected numbers, names ...).
    virtual void RowHighlighted() {}
    // Pick mode: what the list hides or resets for a chooser; and the close with
    // "&Verwenden", which hands the highlighted row over.
    virtual void PrepareForPick() {}
    virtual void UseHighlightedRow() {}
    // The buttons that stay disabled without a station link (connection mode 2).
    virtual QList<QPushButton*> LinkCommandButtons() const { return {}; }
    // Enter and double click; Del.
    virtual void EditCommand() {}
    virtual void DeleteCommand() {}
    // "&Druck" and "&Datei": each list opens its own print and export dialogs; a list
    // without them hides the two buttons.
    virtual void PrintCommand();
    virtual void ExportCommand();
    // After the delete of the recordset's current row (deleted false: a delete that did not
    // happen): the row before it becomes current (the new first after the first), the
    // counter follows, and with no row left the grid hides and only "&X" and "&Neu" (with a
    // station link, or as NewUsableWhenEmpty says) stay usable; then the highlight and the
    // focus.
    void ShowRowsAfterDelete(bool deleted);
    // Whether "&Neu" stays usable once the last row has gone: with a station link; a list
    // whose rows need none, or that has a rule of its own, says so.
    virtual bool NewUsableWhenEmpty() const { return !NoStationLink(); }
    // "&X" once the list's own query and order are back: the sort mark on the field that
    // order follows, the rows loaded again, the buttons and the focus as after any load.
    void ReloadInOwnOrder(const QString& sortedField);
    // After the selection editor: 2 a selection is shown (the mark on), 3 the whole list (off).
    void ShowSelectionResult(int result);
    // A usable row and "Wirklich löschen?" answered with yes; after a no the focus goes back
    // to the grid.
    bool ConfirmDelete();
    // The delete command of a master-data list: a usable row, "Wirklich löschen?", then the
    // stations (stationsAgree: they have forgotten the row's number, or need not), then
    // deleteRow, and the rows that are left; an error hides the grid and says so.
    void DeleteHighlightedRow(const std::function<bool(qint32 nr)>& stationsAgree,
                              const std::function<void(qint32 nr)>& deleteRow);
    // A load finished with this result (1 rows, 2 no rows, 0 error).
    virtual void LoadFinished(short result) {}
    // Shows "Fehler beim <action>, Code: " with the error's description.
    void ReportError(const QString& action, const std::exception& error) const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    ListWindowSetup setup_;

private:
    jet::Database& db_;

    bool HandleKey(QKeyEvent* key);   // true: swallowed
    bool HandleMouse(QObject* watched, QMouseEvent* mouse);   // true: swallowed
    void BuildColumns();
    void ApplyStoredLayout();
    // Applies the layout stored for the columns `storedCaptions` by name.
    void ApplyCarriedLayout(const QString& widths, const QString& sequence, const QStringList& storedCaptions);
    // The width (twips) a column gets without a stored one.
    int FittedColumnWidth(int column) const;
    void PostHighlight();
    void OpenRecordset();
    // A row the grid could not read: "Fehler beim Bearbeiten der Daten, Code: " and the number.
    void ReportDataError(const jet::Error& error);
    // The ORDER BY clause that sorting by a column gives now; false for a column that
    // does not exist.
    bool NextSortOrder(int column, QString& order) const;
    void FinishSort(int column);
    QPushButton* MakeButton(const char* name, const QString& caption, const QString& tip);

    QHBoxLayout* extraRow_ = nullptr;
    bool unloaded_ = false;
    bool dataErrorShown_ = false;   // once per load, not for every cell the grid paints
    // The column-moving cursor from the right button's press to its release; a window
    // closed in between takes it along.
    std::optional<BusyCursor> dragCursor_;
};

// Whole-number text of an error for the ", Code: " messages.
QString ErrorDescription(const std::exception& error);
