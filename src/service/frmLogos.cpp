/*
 * Shows and changes the text lines and the two receipt number parts held by a station, one command
 * per button click. The click handlers build the command letters and hand them to Read or Write,
 * which pass them to RunCommand and judge the outcome in a callback. Reading fills a box only when
 * the reply carries data; writing sends what the box holds. The digit after the letters runs on
 * across the window: 0 to 4 for the logo lines, 5 for the fixed part, 6 for the start number.
 */
#include "service/frmLogos.h"

#include "link/link_state.h"
#include "platform/Prompt.h"
#include "shell/conversions.h"
#include "shell/input_checks.h"
#include "shell/window_utils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Limits typed text only: a line read from the station may raise a box's limit above 30 until it
// is edited down.
constexpr int kTypedLogoLength = 30;
} // namespace

frmLogos::frmLogos(QWidget* maintenance, int commPtr)
    : StationServiceWindow(maintenance, commPtr, {false, ErrorText::General}, QStringLiteral("&Abbrechen"))
{
    setWindowTitle(QStringLiteral("Logo's"));
    auto* grid = new QGridLayout;
    grid->addWidget(MakeNamedLabel(this, "lblLogos", QStringLiteral("Logos")), 0, 0);
    // Entry rows go through here so that the box and both buttons are also registered with the
    // base window; a row placed straight into the grid would miss AddCommandButton and
    // WatchEntryBox.
    const auto row = [&](int at, QLineEdit* box, QPushButton* read, QPushButton* write) {
        grid->addWidget(box, at, 0);
        grid->addWidget(read, at, 1);
        grid->addWidget(write, at, 2);
        AddCommandButton(read);
        AddCommandButton(write);
        WatchEntryBox(box);
    };
    for (int i = 0; i < kLogoLines; ++i) {
        const bool first = i == 0;
        txtLogo[size_t(i)] = MakeNamedBox(this, QStringLiteral("txtLogo_%1").arg(i).toLatin1().constData(),
                                          kTypedLogoLength);
        // once a long line read is edited down, typing is held to the usual length again
        connect(txtLogo[size_t(i)], &QLineEdit::textEdited, this, [box = txtLogo[size_t(i)]](const QString& text) {
            // setText does not emit textEdited, so filling a box in btnRead_Click never gets here.
            // After a line of 36 characters was read the limit stays 36 while the user shortens it
            // to 31, and drops to 30 once 30 are left. Lowering it sooner would make QLineEdit cut
            // the text.
            if (text.size() <= kTypedLogoLength)
                box->setMaxLength(kTypedLogoLength);
        });
        btnRead[size_t(i)] = MakeDialogButton(this, QStringLiteral("btnRead_%1").arg(i).toLatin1().constData(),
                                              QStringLiteral("&Lesen"),
                                              first ? QStringLiteral("Logo auslesen") : QString());
        btnWrite[size_t(i)] = MakeDialogButton(this, QStringLiteral("btnWrite_%1").arg(i).toLatin1().constData(),
                                               QStringLiteral("&Schreiben"),
                                               first ? QStringLiteral("Logo an Station schreiben") : QString());
        row(1 + i, txtLogo[size_t(i)], btnRead[size_t(i)], btnWrite[size_t(i)]);
        // The index is captured by value, since the click comes long after the loop variable is
        // gone.
        connect(btnRead[size_t(i)], &QPushButton::clicked, this, [this, i] { btnRead_Click(i); });
        connect(btnWrite[size_t(i)], &QPushButton::clicked, this, [this, i] { btnWrite_Click(i); });
    }
    txtRecvHeader = MakeNamedBox(this, "txtRecvHeader", 6);
    btnReadRecvHeader = MakeDialogButton(this, "btnReadRecvHeader", QStringLiteral("&Lesen"),
                                         QStringLiteral("Belegnummer Fix lesen"));
    btnWriteRecvHeader = MakeDialogButton(this, "btnWriteRecvHeader", QStringLiteral("&Schreiben"),
                                          QStringLiteral("Belegnummer Fix schreiben"));
    txtRecvPtr = MakeNamedBox(this, "txtRecvPtr", 6, true);
    btnReadRecvPtr = MakeDialogButton(this, "btnReadRecvPtr", QStringLiteral("&Lesen"),
                                      QStringLiteral("Belegnummer Start lesen"));
    btnWriteRecvPtr = MakeDialogButton(this, "btnWriteRecvPtr", QStringLiteral("&Schreiben"),
                                       QStringLiteral("Belegnummer Start schreiben"));
    // Rows 6 to 9 are fixed numbers following logo rows 1 to 5; a larger kLogoLines would put a
    // logo row onto this label.
    grid->addWidget(MakeNamedLabel(this, "lblRecvHeader", QStringLiteral("Belegnummern fix")), 6, 0);
    row(7, txtRecvHeader, btnReadRecvHeader, btnWriteRecvHeader);
    grid->addWidget(MakeNamedLabel(this, "lblRecvPtr", QStringLiteral("Belegnummern Start")), 8, 0);
    row(9, txtRecvPtr, btnReadRecvPtr, btnWriteRecvPtr);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblMessage, 1);
    buttons->addWidget(btnAbbrechen);
    buttons->addWidget(btnQuit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnReadRecvHeader, &QPushButton::clicked, this, &frmLogos::btnReadRecvHeader_Click);
    connect(btnWriteRecvHeader, &QPushButton::clicked, this, &frmLogos::btnWriteRecvHeader_Click);
    connect(btnReadRecvPtr, &QPushButton::clicked, this, &frmLogos::btnReadRecvPtr_Click);
    connect(btnWriteRecvPtr, &QPushButton::clicked, this, &frmLogos::btnWriteRecvPtr_Click);
    FinishLoading();
}

void frmLogos::Read(const QString& letters, qint16 minLength, const std::function<void(const QString&)>& show)
{
    // The callback and show hold references into the calling handlers, so they may run only until
    // RunCommand returns.
    RunCommand(DataRequest(letters, QStringLiteral("01"), minLength), [&](const CommandOutcome& outcome) {
        // a reply letter without data (a bare acknowledgement or a refusal) read nothing
        if (outcome.data.size() < 2)
            CommunicationFailed();
        else
            show(outcome.data);
    });
}

void frmLogos::Write(const QString& letters)
{
    RunCommand(ShortCommand(letters, QStringLiteral("01")), [](const CommandOutcome& outcome) {
        // Letter 1 is the station's refusal, explained to the user; other letters bring no message
        // from here.
        if (outcome.letter() == QLatin1String("1"))
            Prompt::message(
                QStringLiteral("Die Station ist nicht gesperrt oder derzeit in Verwendung, Funktion nicht möglich"),
                Prompt::Icon::Warning);
    });
}

void frmLogos::btnRead_Click(int index)
{
    Read(QStringLiteral("XA%1").arg(index), 42,
         [&](const QString& reply) {
             // the station's line may be longer than a typed one: it shows whole
             QLineEdit* box = txtLogo[size_t(index)];
             const QString text = ReceiptBoxText(reply);
             // The limit is raised before the text is set, because setText cuts to the current
             // limit. A text of 24 characters gives 30, one of 36 gives 36.
             box->setMaxLength(std::max<int>(kTypedLogoLength, text.size()));
             box->setText(text);
         });
}

void frmLogos::btnWrite_Click(int index)
{
    Write(QStringLiteral("X9%1").arg(index) + LogoLineData(txtLogo[size_t(index)]->text()));
}

void frmLogos::btnReadRecvHeader_Click()
{
    Read(QStringLiteral("XA5"), 17, [&](const QString& reply) { txtRecvHeader->setText(ReceiptBoxText(reply)); });
}

void frmLogos::btnWriteRecvHeader_Click()
{
    Write(QStringLiteral("X95") + ReceiptFixData(txtRecvHeader->text()));
}

void frmLogos::btnReadRecvPtr_Click()
{
    Read(QStringLiteral("XA6"), 15, [&](const QString& reply) {
        // Drops the reply letter and shows the rest, converted by HexToLong, as a decimal number.
        // Read turns away replies under two characters, so something is left to convert.
        QString digits = reply.mid(1);
        txtRecvPtr->setText(QString::number(HexToLong(digits)));
    });
}

void frmLogos::btnWriteRecvPtr_Click()
{
    Link::AbortRequested = false;
    QString text = TrimBlanks(txtRecvPtr->text());
    // An empty box counts as 0. The trimmed text goes back into the box, so the user sees the very
    // value that is checked and sent; if the check fails, nothing is sent.
    if (text.isEmpty())
        text = QStringLiteral("0");
    txtRecvPtr->setText(text);
    if (!CheckIntegerRange(text, 0, 65535)) {
        ReturnFocusToField(txtRecvPtr);
        return;
    }
    Write(QStringLiteral("X96") + ReceiptStartData(text.toLongLong()));
}
