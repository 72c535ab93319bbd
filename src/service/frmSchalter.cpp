/*
 * Shows one row for each relay the station names and lets the user read the relay states and
 * switch a relay. The constructor builds the row controls hidden, then PlaceRows shows and stacks
 * the rows whose names are not blank. The button captions are the only record of the relay states
 * here: btnRead_Click sets all of them from the one byte of a reply, and btnChannel_Click derives
 * the next command from the caption and turns it when the station agrees. Both clicks send through
 * RunCommand and act on the answer in the function they hand to it.
 */
#include "service/frmSchalter.h"

#include "platform/Prompt.h"
#include "shell/conversions.h"
#include "shell/window_utils.h"

#include <QLabel>
#include <QPushButton>
#include <stdexcept>

namespace {
// The designed places, in pixels (15 twips each): the first row's button, its labels a little
// lower, and the pitch from one row to the next.
constexpr int kFirstRowTop = 1320 / 15;
constexpr int kLabelDrop = 60 / 15;
// A pitch of 24 pixels leaves 2 between buttons 22 high; the first three named rows start at 88,
// 112 and 136.
constexpr int kRowPitch = 360 / 15;
} // namespace

frmSchalter::frmSchalter(QWidget* maintenance, int commPtr, const QString& schalterString)
    : StationServiceWindow(maintenance, commPtr, {true, ErrorText::DataQuery}, QStringLiteral("Abbrechen")),
      SchalterString(schalterString)
{
    setWindowTitle(QStringLiteral("Schalter"));
    setFixedSize(330, kFirstRowTop + kRelays * kRowPitch + 16);
    btnRead = MakeDialogButton(this, "btnRead", QStringLiteral("&Auslesen"), QStringLiteral("Schalter auslesen"));
    btnRead->setGeometry(8, 8, 100, 26);
    btnQuit->setGeometry(222, 8, 100, 26);
    btnAbbrechen->setGeometry(222, 8, 100, 26);
    lblMessage->setGeometry(8, 44, 314, 26);
    for (int i = 0; i < kRelays; ++i) {
        const auto name = [i](const char* array) { return QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(i); };
        lblChannel[size_t(i)] = MakeNamedLabel(this, name("lblChannel").toLatin1().constData(), RelayChannelText(i));
        lblChannel[size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        btnChannel[size_t(i)] = MakeDialogButton(this, name("btnChannel").toLatin1().constData(),
                                                 QStringLiteral("---"), QStringLiteral("Umschalten"));
        lblRelais[size_t(i)] = MakeNamedLabel(this, name("lblRelais").toLatin1().constData(), RelayLabel(i));
        for (QWidget* control : {static_cast<QWidget*>(lblChannel[size_t(i)]),
                                 static_cast<QWidget*>(btnChannel[size_t(i)]), static_cast<QWidget*>(lblRelais[size_t(i)])})
            control->hide();
        AddCommandButton(btnChannel[size_t(i)]);
        // The index is copied into the handler, because the loop variable is gone when the click
        // comes.
        connect(btnChannel[size_t(i)], &QPushButton::clicked, this, [this, i] { btnChannel_Click(i); });
    }
    AddCommandButton(btnRead);
    AddCommandButton(btnQuit);
    connect(btnRead, &QPushButton::clicked, this, &frmSchalter::btnRead_Click);
    PlaceRows();
    FinishLoading();
}

void frmSchalter::PlaceRows()
{
    const std::array<QString, kRelays> names = RelayNames(SchalterString);
    int top = kFirstRowTop;
    bool any = false;
    // the named rows stacked without gaps in the order of their relay numbers
    for (const int i : kRelayRowOrder) {
        // The trimmed name only decides whether the row exists; a blank one takes no space because
        // top stays where it is.
        if (TrimBlanks(names[size_t(i)]).isEmpty())
            continue;
        lblChannel[size_t(i)]->setText(names[size_t(i)]);
        lblChannel[size_t(i)]->setGeometry(8, top + kLabelDrop, 170, 18);
        btnChannel[size_t(i)]->setGeometry(186, top, 60, 22);
        lblRelais[size_t(i)]->setGeometry(254, top + kLabelDrop, 70, 18);
        lblChannel[size_t(i)]->show();
        btnChannel[size_t(i)]->show();
        lblRelais[size_t(i)]->show();
        top += kRowPitch;
        any = true;
    }
    btnRead->setVisible(any);
}

void frmSchalter::btnRead_Click()
{
    RunCommand(DataRequest(QStringLiteral("B0"), QStringLiteral("01"), 13), [this](const CommandOutcome& outcome) {
        if (outcome.data.isEmpty()) {
            CommunicationFailed();
            return;
        }
        // A usable answer is the letter "0" followed by two hexadecimal digits, so three
        // characters are the least.
        if (outcome.letter() != QLatin1String("0") || outcome.data.size() < 3) {
            Prompt::message(QStringLiteral("Geräterdaten fehlerhaft"), Prompt::Icon::Warning);
            return;
        }
        bool hex = false;
        const int relayByte = outcome.data.mid(1, 2).toInt(&hex, 16);
        if (!hex)
            throw std::runtime_error("Typen unverträglich");
        // Byte 05 gives "EIN" to indexes 0 and 2 and "AUS" to the others; hidden buttons are set
        // as well.
        const std::array<QString, kRelays> captions = RelayCaptions(relayByte);
        for (int i = 0; i < kRelays; ++i)
            btnChannel[size_t(i)]->setText(captions[size_t(i)]);
    });
}

void frmSchalter::btnChannel_Click(int index)
{
    QPushButton* button = btnChannel[size_t(index)];
    // The caption is read at the click, so index 3 showing "---" sends "B131", switch on.
    const StationCommand command =
        ShortCommand(SwitchRelayLetters(index, button->text()), QStringLiteral("01?"), BusyAnswer::YesLeaves);
    // The caption changes only on the letter "0"; after a refusal it must stay, since it decides
    // the next command.
    RunCommand(command, [button](const CommandOutcome& outcome) {
        const QString letter = outcome.letter();
        if (letter == QLatin1String("1"))
            Prompt::message(QStringLiteral("Station in Verwendung, Funktion nicht möglich"), Prompt::Icon::Warning);
        else if (letter == QLatin1String("?"))
            Prompt::message(QStringLiteral("Befehl nicht implementiert"), Prompt::Icon::Warning);
        else if (letter == QLatin1String("0"))
            button->setText(SwitchedCaption(button->text()));
    });
}
