#pragma once
#include "service/journal_view.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTableView;
class JournalGridModel;
class QWidget;

// The viewer of a station journal file the maintenance window fetched: the header's data in
// six labels and one grid row per journal entry. It reads files only; nothing goes to a
// station or the database.
class frmJournal : public QDialog {
    Q_OBJECT
public:
    explicit frmJournal(QWidget* parent = nullptr);
    ~frmJournal() override;

    // The grade names of pumps A to D, set by the opener before the window shows.
    QString SortNameA, SortNameB, SortNameC, SortNameD;
    // "Std" or "BK" after a read, "" before the first.
    QString JournalKind;
    QString JournalFileName;
    QString JournalDirectory;

    // The file dialog: the preset file (or "") and the start folder in, the chosen path out,
    // "" for cancel. A seam, so that tests choose the file.
    std::function<QString(const QString& preset, const QString& folder)> ChooseFile;

    // Empties the grid to its caption row in the layout of JournalKind.
    void SetupGrid();
    // Reads a journal into the labels and the grid; failures are reported here.
    void Ladedaten(const QString& path);
    void btnDatei_Click();
    void btnClip_Click();
    // The text btnClip puts on the clipboard.
    QString ClipboardText() const;
    // What the grid shows: its rows below the captions, a cell, a caption.
    int RowCount() const;
    int ColumnCount() const;
    QString Cell(int row, int column) const;
    QString Caption(int column) const;

    QPushButton* btnQuit;
    QPushButton* btnHelp;
    QPushButton* btnDatei;
    QPushButton* btnClip;
    QLabel* lblPersonalNr;
    QLabel* lblDatei;
    QLabel* lblDatum;
    QLabel* lblBereich;
    QLabel* lblPNr;
    QLabel* lblFNr;
    QLabel* lblStatus;
    QTableView* grdDaten;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    JournalView::Kind kind() const;
    JournalGridModel* grid_ = nullptr;
    bool firstShowDone_ = false;
};

// Opens the viewer modal at its stored placement with the grade names of the pumps.
void ShowJournalViewer(QWidget* parent, const JournalView::PumpNames& gradeNames);
