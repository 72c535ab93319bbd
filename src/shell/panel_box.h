#pragma once
#include <QFrame>
#include <QString>
#include <functional>
#include <optional>

class ListWindow;
class QLineEdit;
class QPushButton;

// A number box of a list's panel, left or confirmed: trimmed, empty becomes `fill`, and a whole
// number from 0 to `maximum` takes the box's normal colour again; anything else is warned
// about and the focus goes back into the box (while it is visible). `checking` is set while
// the check runs, so that the focus moving for the warning starts no second check.
bool CheckPanelNumberBox(QLineEdit* box, const QString& fill, double maximum, bool& checking);

// Today's day number for a deadline query: `fixed` when set, otherwise the current date.
int DayNumberToday(const std::optional<int>& fixed);

// What a due panel names and asks for.
struct DuePanelSetup {
    const char* panel;       // "pnlTermine"
    const char* fromBox;     // "txtTVon"
    const char* toBox;       // "txtTBis"
    const char* fromLabel;   // the boxes' captions' names (empty: unnamed)
    const char* toLabel;
    const char* fromCaption; // "Termine rückreichend"
    const char* toCaption;
    const char* unit;        // "Tage"
    const char* weiter;      // "btnTWeiter"
    const char* abbrechen;   // "btnTAbbrechen"
    const char* fromKey;     // the settings of the boxes under [Quorvel] ("DeadlineBack")
    const char* toKey;
    const char* fromDefault; // a box's text when its setting is missing
    const char* toDefault;
    const char* fromFill;    // what an emptied box becomes
    const char* toFill;
    double maximum;          // the largest number a box takes
    int boxTwips;            // the width of a box
    // The boxes turn yellow with the focus and check themselves when they are left for
    // anything but the panel's buttons and "&Schließen".
    bool checksOnLeave;
};

// The deadline panel of the staff and vehicle lists: days back and ahead of today, kept as
// DeadlineBack and DeadlineAdvance, boxes that check themselves; captions unnamed, boxes
// 900 twips wide.
DuePanelSetup DeadlinePanelSetup();

// The panel over a list's grid that asks for a range ("so many days back, so many ahead")
// before the list shows the rows due in it: the deadlines of the staff and the vehicles,
// the service intervals of the vehicles. The list stays empty while the panel is up.
class DuePanel : public QFrame {
public:
    // Builds the panel hidden over the list's grid, centred. `listDue` narrows the list's
    // query to the rows due for the two numbers of the boxes.
    DuePanel(ListWindow& list, const DuePanelSetup& setup, std::function<void(int from, int to)> listDue);

    // The list's buttons disabled, the boxes filled from the settings, the panel shown and
    // the focus in its first box.
    void Open();
    // A box of the panel checked with its own fill value (see CheckPanelNumberBox).
    bool CheckBox(QLineEdit* box);
    // "&Weiter": both boxes checked, stored and the due rows listed under the filter mark.
    void Weiter();
    // "&Abbrechen": the list's whole query, nothing stored, the mark left as it is.
    void Abbrechen();

    QLineEdit* txtVon = nullptr;
    QLineEdit* txtBis = nullptr;
    QPushButton* btnWeiter = nullptr;
    QPushButton* btnAbbrechen = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ListWindow& list_;
    const QWidget* quit_;   // the list's "&Schließen"
    DuePanelSetup setup_;
    std::function<void(int, int)> listDue_;
    bool checking_ = false;
};
