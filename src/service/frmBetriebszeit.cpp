/*
 * Reads a station's operating time into two boxes and writes it back from them. Both buttons go
 * through RunCommand: reading sends "D2" and fills the boxes from the parsed reply, writing sends
 * "D31" followed by the two times. CheckTimeBox serves both the loss of focus and the write, so
 * the boxes hold the form CheckTimeInput returned before anything is sent.
 */
#include "service/frmBetriebszeit.h"

#include "link/link_state.h"
#include "platform/Prompt.h"
#include "service/service_texts.h"
#include "shell/conversions.h"
#include "shell/input_checks.h"
#include "shell/window_utils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The traits name two values only, so escCloses keeps its default of true; closing leaves
// AbortRequested as it is.
frmBetriebszeit::frmBetriebszeit(QWidget* maintenance, int commPtr)
    : StationServiceWindow(maintenance, commPtr, {false, ErrorText::General}, QStringLiteral("&Abbrechen"))
{
    setWindowTitle(QStringLiteral("Betriebszeit"));
    btnLesen = MakeDialogButton(this, "btnLesen", QStringLiteral("&Lesen"), QStringLiteral("Betriebszeit auslesen"));
    btnSchreiben = MakeDialogButton(this, "btnSchreiben", QStringLiteral("&Schreiben"),
                                    QStringLiteral("Betriebszeit an Station schreiben"));
    txtVon = MakeNamedBox(this, "txtVon", 6);
    txtBis = MakeNamedBox(this, "txtBis", 6);
    txtVon->setText(QStringLiteral("00:00"));
    txtBis->setText(QStringLiteral("00:00"));

    auto* times = new QGridLayout;
    times->addWidget(MakeNamedLabel(this, "lblVon", QStringLiteral("von:")), 0, 0);
    times->addWidget(txtVon, 0, 1);
    times->addWidget(MakeNamedLabel(this, "lblBis", QStringLiteral("bis:")), 1, 0);
    times->addWidget(txtBis, 1, 1);
    auto* commands = new QHBoxLayout;
    commands->addWidget(btnLesen);
    commands->addWidget(btnSchreiben);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAbbrechen);
    buttons->addStretch();
    buttons->addWidget(btnQuit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(times);
    layout->addLayout(commands);
    layout->addWidget(lblMessage);
    layout->addLayout(buttons);
    // The window follows the layout's size, so it grows when lblMessage appears for a command and
    // shrinks again afterwards.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    AddCommandButton(btnLesen);
    AddCommandButton(btnSchreiben);
    WatchEntryBox(txtVon, &frmBetriebszeit::CheckTimeBox);
    WatchEntryBox(txtBis, &frmBetriebszeit::CheckTimeBox);
    connect(btnLesen, &QPushButton::clicked, this, &frmBetriebszeit::btnLesen_Click);
    connect(btnSchreiben, &QPushButton::clicked, this, &frmBetriebszeit::btnSchreiben_Click);
    FinishLoading();
}

bool frmBetriebszeit::CheckTimeBox(QLineEdit* box)
{
    QString text = TrimBlanks(box->text());
    // Has to come before CheckTimeInput, whose empty result means refusal. A box holding only
    // blanks is trimmed to "", becomes "00:00" and is checked as that.
    if (text.isEmpty())
        text = QStringLiteral("00:00");
    // Written back before the check, so a refused text stays in the box in its trimmed form.
    box->setText(text);
    const QString time = CheckTimeInput(text);
    if (time.isEmpty())
        return false;
    box->setText(time);
    return true;
}

void frmBetriebszeit::btnLesen_Click()
{
    RunCommand(DataRequest(QStringLiteral("D2"), QStringLiteral("0"), 19), [this](const CommandOutcome& outcome) {
        // Both times come from one parsed result, so a reply that can't be parsed leaves both
        // boxes untouched.
        const std::optional<OperatingTimeBoxes> boxes = OperatingTimeFromReply(outcome.data);
        if (!boxes) {
            CommunicationFailed();
            return;
        }
        txtVon->setText(boxes->von);
        txtBis->setText(boxes->bis);
    });
}

void frmBetriebszeit::btnSchreiben_Click()
{
    // Closing does not clear the flag in this window, so an abort of an earlier command could
    // still be set.
    Link::AbortRequested = false;
    // a box still being typed in has not been checked yet
    for (QLineEdit* box : {txtVon, txtBis}) {
        // The first refused box gets the focus back and nothing is sent.
        if (!CheckTimeBox(box)) {
            ReturnFocusToField(box);
            return;
        }
    }
    const QString data = OperatingTimeData(txtVon->text(), txtBis->text());
    RunCommand(ShortCommand(QStringLiteral("D31") + data, QStringLiteral("01")), [](const CommandOutcome& outcome) {
        // Letter "1" is the station's refusal; with another letter the write ends without a
        // message.
        if (outcome.letter() == QLatin1String("1"))
            Prompt::message(
                QStringLiteral("Station nicht gesperrt oder derzeit in Verwendung, Funktion nicht durchgeführt"),
                Prompt::Icon::Warning);
    });
}
