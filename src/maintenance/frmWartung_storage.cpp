// The maintenance window's repair tab: byte access to the station's memory (EEPROM
// paragraphs) and to its storage card (sectors through the station's sector buffer), the
// journal pointers with their "Adr" calculators, the card diagnostics, and the checks of the
// fields these read.
#include "maintenance/frmWartung.h"

#include "link/link_state.h"
#include "maintenance/storage_diagnostics.h"
#include "platform/Prompt.h"
#include "shell/EditDialog.h"
#include "shell/input_checks.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Sets the members that nearly all commands of the tab need. The rest of StationCommand keeps its
// defaults, so a caller that wants another line end or busy answer sets it on the returned object
// before the exchange. The accepted letters include refusals such as "1" or "2" where a handler
// has its own text for them.
StationCommand Command(const QString& letters, ReplyRoutine routine, const QString& accepted, qint16 minLength = 0)
{
    StationCommand command;
    command.letters = letters;
    command.routine = routine;
    command.accepted = accepted;
    command.minLength = minLength;
    return command;
}

// Laid out like a real dump, sixteen byte pairs and then sixteen characters, so the label has its
// full width before the first read. btnInhalt_Click clears the label and does not put this text
// back.
const QString kEmptyEeprom =
    QStringLiteral("-- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --  ................");
} // namespace

// Returns null when the window has no line edit of that name. The callers use the result
// unchecked, so the names here and in the form must be changed together. The window's widget tree
// keeps ownership.
QLineEdit* frmWartung::box(const QString& name) const
{
    return findChild<QLineEdit*>(name);
}

// Call it once and only after the form's widgets exist: fields and buttons are looked up by name
// and used at once, and a second call would enter the fields in checkedFields_ again.
void frmWartung::ConnectJournalCommands()
{
    const auto on = [this](const char* name, void (frmWartung::*handler)()) { ConnectCommand(name, handler); };
    on("btnGetJournal", &frmWartung::btnGetJournal_Click);
    on("btnATMGetJournal", &frmWartung::btnATMGetJournal_Click);
    on("btnATMCount", &frmWartung::btnATMCount_Click);
    on("btnATMClear", &frmWartung::btnATMClear_Click);
    on("btnATMReset", &frmWartung::btnATMReset_Click);
    on("btnInhalt", &frmWartung::btnInhalt_Click);
    on("btnIncPara", &frmWartung::btnIncPara_Click);
    on("btnChecksum", &frmWartung::btnChecksum_Click);
    // Two buttons lead to the same checksum handler.
    on("btnPrüfsumme", &frmWartung::btnChecksum_Click);
    on("btnCFLesen", &frmWartung::btnCFLesen_Click);
    on("btnCFIncPara", &frmWartung::btnCFIncPara_Click);
    on("btnConvertA", &frmWartung::btnConvertA_Click);
    on("CFWrite", &frmWartung::CFWrite_Click);
    on("btnSecLesen", &frmWartung::btnSecLesen_Click);
    on("btnSecWrite", &frmWartung::btnSecWrite_Click);
    on("btnCalcSectorBK", &frmWartung::btnCalcSectorBK_Click);
    on("btnCalcSectorTDS", &frmWartung::btnCalcSectorTDS_Click);
    on("btnCFCardID", &frmWartung::btnCFCardID_Click);
    on("btnCFDiag", &frmWartung::btnCFDiag_Click);
    on("btnCFSense", &frmWartung::btnCFSense_Click);
    on("btnCFTaskfile", &frmWartung::btnCFTaskfile_Click);
    on("btnJPtrLesenBK", &frmWartung::btnJPtrLesenBK_Click);
    on("btnJPtrLesenTDS", &frmWartung::btnJPtrLesenTDS_Click);
    on("btnJPtrWriteBK", &frmWartung::btnJPtrWriteBK_Click);
    on("btnJPtrWriteTDS", &frmWartung::btnJPtrWriteTDS_Click);

    // The texts are narrow strings with umlauts, which is why the loop converts them with
    // fromUtf8; the source has to stay UTF-8.
    const std::pair<const char*, const char*> tips[] = {
        {"btnSecWrite", "CF-Karte Sektor schreiben"},
        {"btnCFLesen", "Angegebenen Paragraph aus Sektor anzeigen"},
        {"CFWrite", "Daten in den angegebenen Paragraph schreiben"},
        {"btnJPtrLesenTDS", "Journalzeiger für TDS-Journal lesen"},
        {"btnJPtrWriteTDS", "Journalzeiger für TDS-Journal schreiben"},
        {"btnATMReset", "Führt einen Reset der BK-Kasse nach einem unbehebbaren Fehler zurück. DARF NUR IN "
                        "ABSPRACHE MIT DEM BETREIBER DER BK-KASSE DURCHGEFÜHRT WERDEN"},
    };
    for (const auto& [name, tip] : tips)
        button(QString::fromUtf8(name))->setToolTip(QString::fromUtf8(tip));

    // the bytes line up in columns
    QFont fixed(QStringLiteral("Courier New"));
    // Where Courier New is not installed, the hint makes Qt look for another typewriter face, so
    // the columns still hold.
    fixed.setStyleHint(QFont::TypeWriter);
    auto* eeprom = findChild<QLabel*>(QStringLiteral("lblEEPROM"));
    eeprom->setFont(fixed);
    eeprom->setText(kEmptyEeprom);
    box(QStringLiteral("txtSecBuffer"))->setFont(fixed);
    box(QStringLiteral("txtSecBufferA"))->setFont(fixed);
    // Only a rough cap on typing: twelve characters leave room for stray blanks, which
    // CheckedFieldAccepted trims before it tests the range up to 99999.
    for (const char* name : {"txtJrnlFID", "txtJrnlPID"})
        box(QString::fromUtf8(name))->setMaxLength(12);

    // Installing the filter lets the window see these fields' events before the fields do. A field
    // added here also needs a rule in CheckedFieldAccepted, which otherwise treats it as a hex
    // number without a limit.
    for (const char* name : {"txtJrnlFID", "txtJrnlPID", "txtZeigerBK", "txtZeigerTDS", "txtCFPara", "txtSektor",
                             "txtPara", "txtSecBuffer", "txtSecBufferA"}) {
        QLineEdit* field = box(QString::fromUtf8(name));
        field->installEventFilter(this);
        checkedFields_.push_back(field);
    }
}

void frmWartung::CheckedField_GotFocus(QLineEdit* field)
{
    SetBaseColour(field, EditDialog::FocusColour());
}

// A refused field returns before the colour is reset, so this handler leaves the focus colour on
// it as a mark of where the input is wrong.
void frmWartung::CheckedField_LostFocus(QLineEdit* field)
{
    if (!FieldAccepted(field))
        return;
    // This one field goes back to fixed white; the others follow the application's palette, which
    // need not be white.
    const bool white = field->objectName() == QLatin1String("txtZeigerBK");
    SetBaseColour(field, white ? QColor(255, 255, 255) : QApplication::palette().color(QPalette::Base));
}

// Picks the rule by object name and may rewrite the field's text while checking. The last branch
// catches the names not listed above it, among them txtPara.
bool frmWartung::CheckedFieldAccepted(QLineEdit* field)
{
    const QString name = field->objectName();
    if (name == QLatin1String("txtJrnlFID") || name == QLatin1String("txtJrnlPID")) {
        field->setText(field->text().trimmed());
        // An empty box passes without a range test. " 123 " is first shortened to "123" and then
        // tested against 0 to 99999.
        return field->text().isEmpty() || CheckIntegerRange(field->text(), 0, 99999);
    }
    // The sector buffer boxes take any text here; the hex box is put into the form of the command
    // only when CFWrite_Click builds its letters.
    if (name == QLatin1String("txtSecBuffer") || name == QLatin1String("txtSecBufferA"))
        return true;
    HexFieldCheck check;
    // The limit goes in twice, as a number and as hex text, and both must agree: 1F is 31, 1FFFFF
    // is 2097151.
    if (name == QLatin1String("txtCFPara"))
        check = CheckHexField(field->text(), true, 31, QStringLiteral("1F"));
    else if (name == QLatin1String("txtZeigerBK") || name == QLatin1String("txtZeigerTDS"))
        check = CheckHexField(field->text(), true, 0x1FFFFF, QStringLiteral("1FFFFF"));
    else if (name == QLatin1String("txtSektor"))
        check = CheckSectorField(field->text());
    else
        check = CheckHexField(field->text(), false);
    // Written back before the verdict is looked at, so a refused field also shows the text as the
    // check returned it.
    field->setText(check.text);
    if (!check.valid)
        Warn(QStringLiteral("Ungültige Eingabe"));
    return check.valid;
}

// ---- The memory ------------------------------------------------------------------------

void frmWartung::btnInhalt_Click()
{
    // Leaving here, before the label is cleared, keeps the previous dump on screen when the
    // paragraph is refused.
    if (!FieldsAccepted({box(QStringLiteral("txtPara"))}))
        return;
    auto* eeprom = findChild<QLabel*>(QStringLiteral("lblEEPROM"));
    eeprom->clear();
    QLineEdit* para = box(QStringLiteral("txtPara"));
    StationCommand command = Command(QStringLiteral("X8"), ReplyRoutine::RequestData, QStringLiteral("0"), 42);
    // Command has no parameters for these two, and the other reads of this tab stay with the
    // defaults.
    command.busy = BusyAnswer::NoLeaves;
    command.hideMonitorAfter = true;
    // The second callback completes the letters, so "X8" gets its paragraph before it is sent; the
    // first one shows the answer. Both capture widget pointers by value and do not depend on
    // locals of this function.
    Exchange(
        command,
        [eeprom](const CommandOutcome& outcome) {
            // The first character is the status letter, here "0"; the bytes to dump start behind
            // it.
            const ParagraphView view = ParagraphDump(outcome.data.mid(1));
            eeprom->setText(view.hex + QLatin1Char(' ') + view.characters);
        },
        [para](QString& letters) {
            // An empty box means paragraph 0, and the 0 is written into the box so that the user
            // sees which paragraph is read.
            if (para->text().isEmpty())
                para->setText(QStringLiteral("0"));
            letters += EepromParagraphField(para->text());
            return true;
        });
}

// The box is the only link between the step and the read: the next paragraph must be in it before
// btnInhalt_Click is called. If the read then fails, the box already stands on the new paragraph.
void frmWartung::btnIncPara_Click()
{
    if (!FieldsAccepted({box(QStringLiteral("txtPara"))}))
        return;
    QLineEdit* para = box(QStringLiteral("txtPara"));
    para->setText(NextEepromParagraph(para->text()));
    btnInhalt_Click();
}

void frmWartung::btnChecksum_Click()
{
    // a missing or wrong reply has been reported by the link
    Exchange(Command(QStringLiteral("X7"), ReplyRoutine::SendCommand, QStringLiteral("0")));
}

// ---- The storage card ------------------------------------------------------------------

void frmWartung::btnCFLesen_Click()
{
    if (!FieldsAccepted({box(QStringLiteral("txtCFPara"))}))
        return;
    QLineEdit* hex = box(QStringLiteral("txtSecBuffer"));
    QLineEdit* characters = box(QStringLiteral("txtSecBufferA"));
    // Emptied before the exchange, so that bytes of an earlier paragraph cannot pass for the one
    // asked for now. This matters because CFWrite_Click sends what stands in the hex box.
    hex->clear();
    characters->clear();
    QLineEdit* para = box(QStringLiteral("txtCFPara"));
    Exchange(
        Command(QStringLiteral("MR"), ReplyRoutine::RequestData, QStringLiteral("0"), 42),
        [hex, characters](const CommandOutcome& outcome) {
            const ParagraphView view = ParagraphDump(outcome.data.mid(1));
            hex->setText(view.hex);
            characters->setText(view.characters);
        },
        [para](QString& letters) {
            if (para->text().isEmpty())
                para->setText(QStringLiteral("0"));
            letters += BufferParagraphField(para->text());
            return true;
        });
}

// Same pattern as btnIncPara_Click, but with the step function for the sector buffer, whose
// paragraphs end at 1F.
void frmWartung::btnCFIncPara_Click()
{
    if (!FieldsAccepted({box(QStringLiteral("txtCFPara"))}))
        return;
    QLineEdit* para = box(QStringLiteral("txtCFPara"));
    para->setText(NextBufferParagraph(para->text()));
    btnCFLesen_Click();
}

// Works on the two boxes alone, without the station, and overwrites the hex box.
void frmWartung::btnConvertA_Click()
{
    box(QStringLiteral("txtSecBuffer"))->setText(ConvertToHexPairs(box(QStringLiteral("txtSecBufferA"))->text()));
}

void frmWartung::CFWrite_Click()
{
    if (!FieldsAccepted({box(QStringLiteral("txtCFPara"))}))
        return;
    QLineEdit* para = box(QStringLiteral("txtCFPara"));
    if (para->text().isEmpty())
        para->setText(QStringLiteral("0"));
    // The bytes come from the hex box only. Text changed in txtSecBufferA has to go through
    // btnConvertA_Click first or it is not sent.
    const QString letters = QStringLiteral("MW") + BufferParagraphField(para->text())
                            + ParagraphDataField(box(QStringLiteral("txtSecBuffer"))->text());
    // "1" and "2" are among the accepted letters so that they arrive here and get their own
    // message; "0" ends without one.
    Exchange(Command(letters, ReplyRoutine::SendCommand, QStringLiteral("012")), [](const CommandOutcome& outcome) {
        const QString letter = outcome.letter();
        if (letter == QLatin1String("1"))
            Warn(QStringLiteral("Die Station ist derzeit in Verwendung, Funktion nicht möglich"));
        else if (letter == QLatin1String("2"))
            Warn(QStringLiteral("Fehler beim Schreiben der Daten, Funktion nicht möglich"));
    });
}

// Shared by the sector read and write, which differ only in their letters. To change bytes on the
// card, the sector is read into the station's buffer, its paragraphs are read and written there,
// and the buffer is then written to a sector.
void frmWartung::TransferCardSector(const QString& letters)
{
    if (!FieldsAccepted({box(QStringLiteral("txtSektor"))}))
        return;
    QLineEdit* sectorBox = box(QStringLiteral("txtSektor"));
    // checked again: a sector typed without leaving the field must not reach the station cut
    if (!CheckSectorField(sectorBox->text()).valid) {
        Warn(QStringLiteral("Ungültige Eingabe"));
        ReturnFocusToField(sectorBox);
        return;
    }
    // Formatted once and used both for the command and, after success, for the box, which then
    // shows exactly the sector that was sent.
    const QString sector = SectorField(sectorBox->text());
    Exchange(Command(letters + sector, ReplyRoutine::SendCommand, QStringLiteral("0123")),
             [sectorBox, sector](const CommandOutcome& outcome) {
                 // An empty refusal text stands for success. After a refusal the box keeps what
                 // the user typed.
                 if (const QString refusal = CardRefusalText(outcome.letter()); !refusal.isEmpty())
                     Warn(refusal);
                 else
                     sectorBox->setText(sector);
             });
}

void frmWartung::btnSecLesen_Click()
{
    // Shows no bytes itself; btnCFLesen_Click fetches them paragraph by paragraph afterwards.
    TransferCardSector(QStringLiteral("MTR"));
}

void frmWartung::btnSecWrite_Click()
{
    // The target is the sector now in the box, which need not be the one last read.
    TransferCardSector(QStringLiteral("MTW"));
}

void frmWartung::btnCalcSectorBK_Click()
{
    if (!FieldsAccepted({box(QStringLiteral("txtZeigerBK"))}))
        return;
    QLineEdit* pointer = box(QStringLiteral("txtZeigerBK"));
    if (pointer->text().isEmpty())
        pointer->setText(QStringLiteral("0"));
    // Pure calculation without the station: the results land in the boxes that the sector and
    // paragraph commands read from.
    const CardAddress address = PointerToCardAddress(JournalPointerKind::Card, pointer->text());
    box(QStringLiteral("txtSektor"))->setText(address.sector);
    // Without a paragraph the box is emptied, and btnCFLesen_Click and CFWrite_Click then take it
    // as paragraph 0.
    box(QStringLiteral("txtCFPara"))->setText(address.paragraph.value_or(QString()));
}

void frmWartung::btnCalcSectorTDS_Click()
{
    if (!FieldsAccepted({box(QStringLiteral("txtZeigerTDS"))}))
        return;
    QLineEdit* pointer = box(QStringLiteral("txtZeigerTDS"));
    if (pointer->text().isEmpty())
        pointer->setText(QStringLiteral("0"));
    // The TDS pointer is converted differently on an ATM station; the same test selects the
    // letters in btnJPtrLesenTDS_Click and btnJPtrWriteTDS_Click.
    const CardAddress address = PointerToCardAddress(
        Shell::IsAtm() ? JournalPointerKind::TdsAtm : JournalPointerKind::TdsStandard, pointer->text());
    box(QStringLiteral("txtSektor"))->setText(address.sector);
    // Unlike the BK calculator, this one leaves the paragraph box as it is when the address has no
    // paragraph.
    if (address.paragraph)
        box(QStringLiteral("txtCFPara"))->setText(*address.paragraph);
}

// ---- Card diagnostics ------------------------------------------------------------------

void frmWartung::btnCFCardID_Click()
{
    // Only a refusal is reported by this handler; on success it shows nothing.
    Exchange(Command(QStringLiteral("MTC"), ReplyRoutine::SendCommand, QStringLiteral("0123")),
             [](const CommandOutcome& outcome) {
                 if (const QString refusal = CardRefusalText(outcome.letter()); !refusal.isEmpty())
                     Warn(refusal);
             });
}

// The whole reply, status letter included, goes to the text function, so a refusal letter among
// the accepted ones has to be dealt with there. The taskfile flag only selects which function
// formats the reply.
void frmWartung::RunCardDiagnostics(const QString& letters, const QString& accepted, qint16 minLength, bool taskfile)
{
    Exchange(Command(letters, ReplyRoutine::RequestData, accepted, minLength),
             [taskfile](const CommandOutcome& outcome) {
                 Warn(taskfile ? CardTaskfileText(outcome.data) : CardDiagnosticsText(outcome.data));
             });
}

void frmWartung::btnCFDiag_Click()
{
    RunCardDiagnostics(QStringLiteral("MTD"), QStringLiteral("01"), 10, false);
}

void frmWartung::btnCFSense_Click()
{
    RunCardDiagnostics(QStringLiteral("MTS"), QStringLiteral("01"), 10, false);
}

void frmWartung::btnCFTaskfile_Click()
{
    // The taskfile reply has its own layout: it must be longer than for the other two diagnostics,
    // and "2" is accepted as well.
    RunCardDiagnostics(QStringLiteral("MTT"), QStringLiteral("012"), 24, true);
}

// ---- Journal pointers ------------------------------------------------------------------

void frmWartung::ReadJournalPointer(const QString& fieldName, const QString& letters)
{
    Link::AbortRequested = false;
    QLineEdit* field = box(fieldName);
    // Cleared first, so that after a failed read no old value looks like the station's pointer.
    field->clear();
    StationCommand command = Command(letters, ReplyRoutine::RequestData, QStringLiteral("0123"), 18);
    command.lineEnd = kCrLf;
    Exchange(command, [field](const CommandOutcome& outcome) {
        const QString& reply = outcome.data;
        // Emptiness is tested first because an empty reply has no status letter to look up. On
        // success the eight characters behind the letter are shown: "0" followed by "00001F40"
        // puts "00001F40" into the box.
        if (reply.isEmpty())
            Warn(QStringLiteral("Kommunikationsfehler, Funktion nicht ausgeführt"));
        else if (const QString refusal = CardRefusalText(reply.left(1)); !refusal.isEmpty())
            Warn(refusal);
        else
            field->setText(reply.mid(1, 8));
    });
}

void frmWartung::WriteJournalPointer(const QString& fieldName, const QString& letters)
{
    if (!FieldsAccepted({box(fieldName)}))
        return;
    QLineEdit* field = box(fieldName);
    // Kept in one variable so that the box, rewritten only after success, shows the very text the
    // station received.
    const QString value = PointerField(field->text());
    Exchange(Command(letters + value, ReplyRoutine::SendCommand, QStringLiteral("012345")),
             [field, value](const CommandOutcome& outcome) {
                 QString letter = outcome.letter();
                 // CardRefusalText is used with the letters 0 to 3 elsewhere in this tab. The two
                 // further answers of the pointer write are folded onto them: "4" is reported like
                 // "2" and "5" like "3".
                 if (letter == QLatin1String("4"))
                     letter = QStringLiteral("2");
                 else if (letter == QLatin1String("5"))
                     letter = QStringLiteral("3");
                 if (const QString refusal = CardRefusalText(letter); !refusal.isEmpty())
                     Warn(refusal);
                 else
                     field->setText(value);
             });
}

void frmWartung::btnJPtrLesenBK_Click()
{
    // The BK pointer carries the digit 1 regardless of the station type; the write below uses the
    // same digit.
    ReadJournalPointer(QStringLiteral("txtZeigerBK"), QStringLiteral("MPR1"));
}

void frmWartung::btnJPtrLesenTDS_Click()
{
    // An ATM station needs the digit 0 to tell this pointer from the BK one; other stations get
    // the letters without a digit.
    ReadJournalPointer(QStringLiteral("txtZeigerTDS"), Shell::IsAtm() ? QStringLiteral("MPR0") : QStringLiteral("MPR"));
}

void frmWartung::btnJPtrWriteBK_Click()
{
    WriteJournalPointer(QStringLiteral("txtZeigerBK"), QStringLiteral("MPW1"));
}

void frmWartung::btnJPtrWriteTDS_Click()
{
    // Must make the same distinction as the read, or the value would be written under other
    // letters than it was read with.
    WriteJournalPointer(QStringLiteral("txtZeigerTDS"), Shell::IsAtm() ? QStringLiteral("MPW0") : QStringLiteral("MPW"));
}
