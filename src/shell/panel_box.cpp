/*
 * Runs the range panel that a list shows before it narrows its rows. Open disables the list's
 * buttons and fills the two boxes from the INI file; Weiter checks and stores them, lets the
 * callback narrow the query and then reloads the list, while Abbrechen only reloads. Names, limits
 * and defaults come from the setup record, so one class serves several panels. CheckPanelNumberBox
 * sets checking_ through a reference, and eventFilter reads it to stay out of a running check.
 */
#include "shell/panel_box.h"

#include "platform/Calendar.h"
#include "platform/Twips.h"
#include "shell/ListWindow.h"
#include "shell/conversions.h"
#include "shell/ini_access.h"
#include "shell/input_checks.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

bool CheckPanelNumberBox(QLineEdit* box, const QString& fill, double maximum, bool& checking)
{
    QString text = TrimBlanks(box->text());
    if (text.isEmpty())
        text = fill;
    // Written back before the check, so a refused entry also stays in the box trimmed or filled.
    box->setText(text);
    checking = true;
    const bool ok = CheckIntegerRange(text, 0, maximum);
    // Cleared before setFocus below, so that eventFilter handles the FocusIn this causes and can
    // turn the box yellow again.
    checking = false;
    if (ok)
        SetBaseColour(box, QApplication::palette().color(QPalette::Base));
    else if (box->isVisible())
        box->setFocus();
    return ok;
}

int DayNumberToday(const std::optional<int>& fixed)
{
    // Only an unset `fixed` asks the calendar; a fixed 0 is used as it is.
    return fixed ? *fixed : int(DateFromText(FormatDateText(DaySerialFromDate(Calendar::Today()))));
}

namespace {
const QString kQuorvel = QStringLiteral("Quorvel");
const QColor kBoxFocus(255, 255, 0);
} // namespace

DuePanelSetup DeadlinePanelSetup()
{
    // These values are matched to the fields of DuePanelSetup by position, and two swapped texts
    // would still compile. A missing DeadlineAdvance starts its box at 3, but a box emptied by
    // hand becomes 30.
    return {"pnlTermine", "txtTVon", "txtTBis", "", "", "Termine rückreichend", "Termine vorausreichend", "Tage",
            "btnTWeiter", "btnTAbbrechen", "DeadlineBack", "DeadlineAdvance", "30", "3", "30", "30", 1000, 900,
            /*checksOnLeave=*/true};
}

DuePanel::DuePanel(ListWindow& list, const DuePanelSetup& setup, std::function<void(int from, int to)> listDue)
    : QFrame(&list), list_(list), quit_(list.btnQuit), setup_(setup), listDue_(std::move(listDue))
{
    setObjectName(QString::fromLatin1(setup_.panel));
    setFrameShape(QFrame::StyledPanel);
    auto* rows = new QVBoxLayout(this);
    // `box` refers to the member itself, so each call sets txtVon or txtBis before the event
    // filter, which compares against them, is installed on the box.
    auto row = [&](const char* label, const char* caption, QLineEdit*& box, const char* name) {
        auto* line = new QHBoxLayout;
        line->addWidget(MakeNamedLabel(this, label, QString::fromUtf8(caption)));
        box = MakeNamedBox(this, name, 10, true);
        box->setFixedWidth(Twips::toPixels(setup_.boxTwips));
        if (setup_.checksOnLeave)
            box->installEventFilter(this);
        line->addWidget(box);
        line->addWidget(new QLabel(QString::fromUtf8(setup_.unit), this));
        line->addStretch();
        rows->addLayout(line);
    };
    row(setup_.fromLabel, setup_.fromCaption, txtVon, setup_.fromBox);
    row(setup_.toLabel, setup_.toCaption, txtBis, setup_.toBox);
    auto* buttons = new QHBoxLayout;
    btnWeiter = MakeDialogButton(this, setup_.weiter, QStringLiteral("&Weiter"));
    btnAbbrechen = MakeDialogButton(this, setup_.abbrechen, QStringLiteral("&Abbrechen"));
    buttons->addWidget(btnWeiter);
    buttons->addWidget(btnAbbrechen);
    rows->addLayout(buttons);
    connect(btnWeiter, &QPushButton::clicked, this, &DuePanel::Weiter);
    connect(btnAbbrechen, &QPushButton::clicked, this, &DuePanel::Abbrechen);
    // over the list, centred; the grid is hidden while the panel is up
    static_cast<QVBoxLayout*>(list_.layout())->insertWidget(1, this, 0, Qt::AlignHCenter);
    hide();
}

void DuePanel::Open()
{
    list_.DisableButtons();
    // Stored texts are put in unchecked; a bad one is noticed when the box is left or at
    // "&Weiter".
    txtVon->setText(ReadIniValue(kQuorvel, QString::fromLatin1(setup_.fromKey), QString::fromLatin1(setup_.fromDefault)));
    txtBis->setText(ReadIniValue(kQuorvel, QString::fromLatin1(setup_.toKey), QString::fromLatin1(setup_.toDefault)));
    show();
    txtVon->setFocus();
}

bool DuePanel::CheckBox(QLineEdit* box)
{
    const char* fill = box == txtVon ? setup_.fromFill : setup_.toFill;
    return CheckPanelNumberBox(box, QString::fromLatin1(fill), setup_.maximum, checking_);
}

bool DuePanel::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == txtVon || watched == txtBis) && !checking_) {
        auto* box = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::FocusIn)
            SetBaseColour(box, kBoxFocus);
        // leaving for the panel's buttons or the window's close checks nothing here:
        // "&Weiter" checks both boxes itself, the others need no valid entry
        // (the list itself is not asked: it may be on its way out while its window closes)
        else if (event->type() == QEvent::FocusOut && isVisible() && window()->isVisible()) {
            // Qt has already moved focusWidget() on when FocusOut arrives, so this is the control
            // being entered. It is null when the focus leaves the program, and the box is then
            // checked too.
            const QWidget* next = QApplication::focusWidget();
            if (next != btnWeiter && next != btnAbbrechen && next != quit_)
                CheckBox(box);
        }
    }
    return QFrame::eventFilter(watched, event);
}

void DuePanel::Weiter()
{
    // Stops at the first refused box: one warning at most, nothing stored and the panel still
    // open.
    if (!CheckBox(txtVon) || !CheckBox(txtBis))
        return;
    {
        IniWrites ini;
        ini.write(kQuorvel, QString::fromLatin1(setup_.fromKey), txtVon->text());
        ini.write(kQuorvel, QString::fromLatin1(setup_.toKey), txtBis->text());
    }
    // The query has to be narrowed before CreateWindowContent reloads the list, or the reload
    // would not see the range.
    listDue_(txtVon->text().toInt(), txtBis->text().toInt());
    hide();
    list_.CreateWindowContent();
    list_.SetFilterMark(true);
}

void DuePanel::Abbrechen()
{
    hide();
    // listDue_ was not called, so this reload takes nothing from the numbers in the boxes.
    list_.CreateWindowContent();
}
