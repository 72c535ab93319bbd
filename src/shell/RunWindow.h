#pragma once
#include "platform/Twips.h"

#include <QWidget>
#include <initializer_list>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The windows that run over a period of fuellings (the fuel report, the invoice run): a tool
// panel above the window's grids, laid out in twips as the windows were drawn. Its left part
// is the same in each: "&Schließen", the period's start ("von") and end ("bis"), each with
// "||" (load again), "!" (the start: the period's length before the end; the end: today) and
// "X" (empty the date and load again), and "E"/"A" between, which takes the end day into the
// period or leaves it out. A date box is yellow while it has the focus and checked when left
// (LeavePeriodBox); a changed date reloads nothing by itself. To the right each window adds
// its two lists and its buttons, among them "&Selekt", "&X", "|<>|" and "?" of this base. The
// controls are made in the order the window calls the builders, which is their tab order.
class RunWindow : public QWidget {
    Q_OBJECT
public:
    // The period's handlers.
    void btnVonExec_Click();
    void btnBisNow_Click();
    void btnVonNow_Click();
    void btnVonX_Click();
    void btnBisX_Click();
    void btnDateInc_Click();
    void DateBox_LostFocus(QLineEdit* box);

    // Controls.
    QFrame* pnlButtons = nullptr;
    QPushButton* btnQuit = nullptr;
    QLineEdit* txtVon = nullptr;
    QLineEdit* txtBis = nullptr;
    QPushButton* btnVonExec = nullptr;
    QPushButton* btnVonNow = nullptr;
    QPushButton* btnVonX = nullptr;
    QPushButton* btnBisExec = nullptr;
    QPushButton* btnBisNow = nullptr;
    QPushButton* btnBisX = nullptr;
    QPushButton* btnDateInc = nullptr;
    QPushButton* btnSelekt = nullptr;
    QPushButton* btnX = nullptr;
    QPushButton* btnSpaltenbreiten = nullptr;
    QPushButton* btnHelp = nullptr;

protected:
    explicit RunWindow(QWidget* parent);

    // Loads the window again for the period in the boxes.
    virtual void Reload() = 0;
    // The days "!" puts between the start and the end.
    virtual int PeriodDays() const = 0;

    // Places a control at its position in twips; without a width it keeps its size.
    template <typename W>
    static W* Place(W* w, int left, int top, int width = 0, int height = 0)
    {
        if (width > 0)
            w->setGeometry(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width), Twips::toPixels(height));
        else
            w->move(Twips::toPixels(left), Twips::toPixels(top));
        return w;
    }

    // The panel (pnlButtons) with "&Schließen" and the period's start; then its end.
    void BuildPeriodStart();
    void BuildPeriodEnd();
    // A list of the panel, named `name`, at `left` in the upper (row 0) or lower row, with its
    // caption ending just before it.
    QComboBox* AddPanelList(const char* name, const QString& caption, int left, int row, QLabel*& label);
    // "&Selekt" and "&X" from `left` on.
    void AddSelectionButtons(int left);
    // A button of the panel's upper row.
    QPushButton* AddPanelButton(const char* name, const QString& caption, const QString& toolTip, int left, int width);
    // "|<>|" and "?" from `left` on.
    void AddTableButtons(int left);
    // A check box of the panel's lower row.
    QCheckBox* AddPanelCheck(const char* name, const QString& caption, int left);
    // A grid of the window, hidden until its first load: whole rows are selected, nothing is
    // edited in place, the columns can be moved and the rows have no headers.
    static QTableView* MakeGrid(QWidget* parent, const char* name, QAbstractItemModel* model);
    // The panel above `area`, which takes the rest of the window.
    void StackUnderPanel(QWidget* area);
    // Connects "&Schließen" and the period's buttons, and watches the date boxes.
    void ConnectPeriod();
    // The period the window opens with: the length from FueldataInterval (30 days when it is
    // missing or unreadable), ending today. Returns the length.
    short OpenPeriod();
    // "&X" in red while a selection narrows the rows, else in the panel's own colour.
    void MarkSelection(bool selecting);
    // The opening step of a run window in the card-terminal mode: no fuelling may carry Null
    // as its card payment. A failure is reported, and the window opens all the same.
    static void ZeroMissingCardPayments();
    static void SetAllEnabled(std::initializer_list<QWidget*> controls, bool enabled);
    static double Today();
};
