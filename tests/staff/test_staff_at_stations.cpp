// The staff editor and the staff list against two simulated stations over ptys.
#include "staff_fixture.h"
#include "staff/staff_stations.h"
#include "shell/shell_state.h"

#include <QTest>

namespace {
const QString kMeier = QStringLiteral("0000007B0500Meier ");   // Code 123, groups 1 and 3
}

class StaffAtStations : public StaffFixture {};

TEST_F(StaffAtStations, NewPersonIsStoredThenSentToEachStationInTurn)
{
    frmPersonal& w = openList();
    frmPEdit& e = openEditor(QStringLiteral("N"));
    e.txtName->setText(QStringLiteral("Anna Maria"));
    e.txtCode->setText(QStringLiteral("4711"));
    // the row is committed before the first station hears of it
    QStringList committedAtSend;
    first.onCommand = [this, &committedAtSend, record = first.onCommand](const QString& c) {
        record(c);
        if (body(c).startsWith(QLatin1String("P0")))
            committedAtSend << committedScalar(QStringLiteral("SELECT COUNT(*) FROM Personal WHERE Name = 'Anna Maria'"))
                                   .toString();
    };
    ScriptedPrompt prompt;
    e.Weiter();

    EXPECT_EQ(committedAtSend, QStringList{QStringLiteral("1")});
    EXPECT_EQ(e.Continue, -1);
    EXPECT_FALSE(e.isVisible());
    const qint64 nr = scalar(QStringLiteral("SELECT Nr FROM Personal WHERE Name = 'Anna Maria'")).toLongLong();
    ASSERT_GT(nr, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Gruppe FROM Personal WHERE Nr = ?"), {nr}).toInt(), 255);
    const QString p0 = QStringLiteral("P0") + StaffID8(qint32(nr)) + QStringLiteral("00001267FF00Anna  ");
    EXPECT_EQ(sequence, (QStringList{"1:J0", "2:J0", "1:" + p0, "1:X7", "2:" + p0, "2:X7"}));
    EXPECT_EQ(first.terminal().staff.count(StaffID8(qint32(nr))), 1u);
    EXPECT_EQ(second.terminal().checksumRenewals, 1);
    // the list shows and publishes the new row; the status line is gone again
    EXPECT_EQ(w.CurrentNr, nr);
    EXPECT_EQ(Shell::SelectPersonalNr, nr);
    EXPECT_EQ(Staff::PickedPersonalName, "Anna Maria");
    EXPECT_FALSE(w.grdDaten->isHidden());
    EXPECT_TRUE(e.lblMessage->isHidden());
    EXPECT_TRUE(e.lblMessage->text().isEmpty());
}

// The second station is in use: the first keeps the new record, the table the old row, and
// the editor stays open with what the user typed.
TEST_F(StaffAtStations, ChangeRefusedByTheSecondStationIsNotStored)
{
    const qint64 nr = person(QStringLiteral("Meier"), QStringLiteral("Anna"), 123);
    const QString id = StaffID8(qint32(nr));
    first.terminal().staff[id] = kMeier;
    second.terminal().staff[id] = kMeier;
    second.terminal().busy = true;
    openList();
    frmPEdit& e = openEditor(QStringLiteral("E"));
    e.txtName->setText(QStringLiteral("Meyer"));
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Die Station ist in Verwendung, Funktion nicht durchgeführt"));
    e.Weiter();

    EXPECT_EQ(e.Continue, 0);
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.txtName->text(), "Meyer");
    EXPECT_TRUE(e.btnQuit->isEnabled());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Personal WHERE Nr = ?"), {nr}).toString(), "Meier");
    EXPECT_EQ(first.terminal().staff[id], QStringLiteral("0000007B0500Meyer "));
    const QString p1 = QStringLiteral("P1") + id + QStringLiteral("0000007B0500Meyer ");
    EXPECT_EQ(sequence, (QStringList{"1:J0", "2:J0", "1:" + p1, "1:X7", "2:" + p1}));
    EXPECT_EQ(second.terminal().staff[id], kMeier);
}

// A change the table refuses (a user column's declared size) reaches no station: the stations
// and the table keep the person as it was, and the editor stays open.
TEST_F(StaffAtStations, ChangeRefusedByTheTableIsSentNowhere)
{
    exec(QStringLiteral("ALTER TABLE Personal ADD COLUMN Farbe VARCHAR(5)"));
    const qint64 nr = person(QStringLiteral("Meier"), QStringLiteral("Anna"), 123);
    const QString id = StaffID8(qint32(nr));
    first.terminal().staff[id] = kMeier;
    second.terminal().staff[id] = kMeier;
    openList();
    frmPEdit& e = openEditor(QStringLiteral("E"));
    ASSERT_EQ(e.txtFeld.size(), 1);
    e.txtName->setText(QStringLiteral("Meyer"));
    e.txtFeld[0]->setText(QStringLiteral("dunkelblau"));
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Fehler beim Bearbeiten eines Eintrags, Code: Das Feld ist zu klein"));
    e.Weiter();

    EXPECT_EQ(e.Continue, 0);
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(sequence.isEmpty()) << sequence.join(' ').toStdString();
    EXPECT_EQ(first.terminal().staff[id], kMeier);
    EXPECT_EQ(second.terminal().staff[id], kMeier);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Personal WHERE Nr = ?"), {nr}).toString(), "Meier");
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Farbe FROM Personal WHERE Nr = ?"), {nr}).isNull());
    // the list shows the row as the table holds it, and the next try with a fitting value goes through
    EXPECT_EQ(list->datDaten->recordset().value(QStringLiteral("Name")).toString(), "Meier");
    EXPECT_FALSE(Shell::MainDatabase.inTransaction());
    e.txtFeld[0]->setText(QStringLiteral("blau"));
    e.Weiter();
    EXPECT_EQ(e.Continue, 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name || Farbe FROM Personal WHERE Nr = ?"), {nr}).toString(), "Meyerblau");
    EXPECT_EQ(first.terminal().staff[id], QStringLiteral("0000007B0500Meyer "));
    EXPECT_EQ(second.terminal().staff[id], QStringLiteral("0000007B0500Meyer "));
}

// "2" to a change (the station does not know the person) answered Yes: that station gets no
// X7, the others go on, and the change is stored as sent.
TEST_F(StaffAtStations, UnknownAtOneStationAnsweredYes)
{
    const qint64 nr = person(QStringLiteral("Meier"), QStringLiteral("Anna"), 123);
    const QString id = StaffID8(qint32(nr));
    second.terminal().staff[id] = kMeier;
    openList();
    frmPEdit& e = openEditor(QStringLiteral("E"));
    e.chkSperre->setChecked(true);
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Yes,
                  QStringLiteral("Dieser Eintrag konnte im Gerät nicht gefunden werden. Trotzdem Weiter?"));
    e.Weiter();

    EXPECT_EQ(e.Continue, 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Sperre FROM Personal WHERE Nr = ?"), {nr}).toInt(), -1);
    const QString p1 = QStringLiteral("P1") + id + QStringLiteral("0000007B0510Meier ");
    EXPECT_EQ(sequence, (QStringList{"1:J0", "2:J0", "1:" + p1, "2:" + p1, "2:X7"}));
    EXPECT_EQ(first.terminal().checksumRenewals, 0);
}

// The refusals of a new record: the row stays in the table whatever the stations say.
TEST_F(StaffAtStations, RefusedNewRecordKeepsTheRow)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<std::pair<Prompt::Answer, QString>> boxes;
        QStringList secondGot;
    };
    const Case cases[] = {
        {"no room", [this] { first.terminal().staffCapacity = 0; },
         {{Prompt::Answer::Ok, QStringLiteral("Im Gerät ist kein freier Speicherplatz mehr verfügbar")}},
         {"J0"}},
        {"already there, answered No",
         [this] { first.terminal().staff[StaffID8(1)] = kMeier; },
         {{Prompt::Answer::No,
           QStringLiteral("Ein Eintrag mit dieser ID ist in der Station bereits vorhanden. Trotzdem Weiter?")}},
         {"J0"}},
        {"no reply",
         [this] { first.queueFaultOn(QStringLiteral("P0"), SimFault::NoReply, Link::CommAttempts); },
         {{Prompt::Answer::Ok, QStringLiteral("Keine Antwort vom Ziel")},
          {Prompt::Answer::Ok, QStringLiteral("Im Gerät ist bei der Datenübertragung ein Fehler aufgetreten")}},
         {"J0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM Personal"));
        exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'Personal'"));
        first.terminal().staff.clear();
        first.terminal().staffCapacity = 1000;
        second.terminal().staff.clear();
        c.arrange();
        openList();
        frmPEdit& e = openEditor(QStringLiteral("N"));
        e.txtName->setText(QStringLiteral("Meier"));
        e.txtCode->setText(QStringLiteral("123"));
        const int secondBefore = int(second.commands().size());
        ScriptedPrompt prompt;
        for (const auto& [answer, text] : c.boxes)
            prompt.answer(answer, text);
        e.Weiter();
        EXPECT_EQ(e.Continue, -1);
        EXPECT_FALSE(e.isVisible());
        EXPECT_EQ(rowCount(QStringLiteral("Personal")), 1);
        EXPECT_EQ(bodies(second).mid(secondBefore), c.secondGot);
        EXPECT_EQ(first.terminal().checksumRenewals, 0);
    }
}

TEST_F(StaffAtStations, ChangeWithoutReplyOrActiveStationIsNotStored)
{
    const qint64 nr = person(QStringLiteral("Meier"), QStringLiteral("Anna"), 123);
    first.terminal().staff[StaffID8(qint32(nr))] = kMeier;
    second.queueFaultOn(QStringLiteral("P1"), SimFault::NoReply, Link::CommAttempts);
    openList();
    frmPEdit& e = openEditor(QStringLiteral("E"));
    e.txtCode->setText(QStringLiteral("124"));
    {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
        prompt.ok(QStringLiteral("Im Gerät ist bei der Datenübertragung ein Fehler aufgetreten"));
        e.Weiter();
    }
    EXPECT_EQ(e.Continue, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Code FROM Personal WHERE Nr = ?"), {nr}).toInt(), 123);
    EXPECT_EQ(second.terminal().checksumRenewals, 0);

    for (StationLink& s : Link::InterfaceTable)
        s.Aktiv = false;
    const qsizetype before = sequence.size();
    {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Funktion abgebrochen, da keine Station aktiviert ist"));
        e.Weiter();
    }
    EXPECT_EQ(e.Continue, 0);
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(sequence.size(), before);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Code FROM Personal WHERE Nr = ?"), {nr}).toInt(), 123);
}

// Connection mode 1: the links are opened for the update and closed after it, also when a
// station refuses and when a link cannot be opened.
TEST_F(StaffAtStations, ConnectionModeOneOpensAndClosesTheLinks)
{
    const qint64 nr = person(QStringLiteral("Meier"), QStringLiteral("Anna"), 123);
    const QString id = StaffID8(qint32(nr));
    first.terminal().staff[id] = kMeier;
    second.terminal().staff[id] = kMeier;
    CloseAllConnections();
    Shell::LinkSetup.ConnectionMode = 1;
    openList();
    auto allClosed = [] {
        for (const StationLink& s : Link::InterfaceTable)
            if (s.IsOpen)
                return false;
        return true;
    };
    ScriptedPrompt prompt;
    ASSERT_TRUE(allClosed());
    EXPECT_TRUE(list->StationsUpdate(qint32(nr)));
    EXPECT_TRUE(allClosed());
    EXPECT_EQ(bodies(second), (QStringList{"J0", "P2" + id, "X7"}));

    second.terminal().busy = true;
    first.terminal().staff[id] = kMeier;
    prompt.ok(QStringLiteral("Station in Verwendung, Funktion nicht durchgeführt"));
    EXPECT_FALSE(list->StationsUpdate(qint32(nr)));
    EXPECT_TRUE(allClosed());

    // the second link cannot be opened: the first, opened already, is closed again
    setIni(QStringLiteral("Ports"), QStringLiteral("Com2"), dir.file(QStringLiteral("no-such-device")));
    const qsizetype before = sequence.size();
    prompt.answer(Prompt::Answer::Ok);
    EXPECT_FALSE(list->StationsUpdate(qint32(nr)));
    EXPECT_TRUE(allClosed());
    EXPECT_EQ(sequence.size(), before);
    EXPECT_TRUE(list->lblMessage->isHidden());
}

TEST_F(StaffAtStations, AtmModeSendsNothing)
{
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    const qint64 nr = person(QStringLiteral("Meier"), QStringLiteral("Anna"), 123);
    openList();
    frmPEdit& e = openEditor(QStringLiteral("E"));
    EXPECT_TRUE(e.chkForce->isHidden());
    e.txtName->setText(QStringLiteral("Meyer"));
    ScriptedPrompt prompt;
    e.Weiter();
    EXPECT_EQ(e.Continue, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Personal WHERE Nr = ?"), {nr}).toString(), "Meyer");

    frmPEdit& n = openEditor(QStringLiteral("N"));
    n.txtName->setText(QStringLiteral("Neu"));
    n.txtCode->setText(QStringLiteral("5"));
    n.Weiter();
    EXPECT_EQ(n.Continue, -1);
    EXPECT_TRUE(sequence.isEmpty());
}

// A Nr above FFFFF would reach the stations as the ID8 of another person: it is not sent,
// neither as a change nor as a delete, and the other person's entry stays as it was.
TEST_F(StaffAtStations, NumberBeyondTheStationIdsIsNotSent)
{
    const qint64 other = person(QStringLiteral("Alt"), QStringLiteral("Otto"), 9, {{"Nr", 0x1A}});
    const qint64 big = person(QStringLiteral("Meier"), QStringLiteral("Anna"), 123, {{"Nr", 0x10001A}});
    first.terminal().staff[StaffID8(qint32(other))] = QStringLiteral("000000090500Alt   ");
    openList();
    selectPerson(big);
    frmPEdit& e = openEditor(QStringLiteral("E"));
    e.txtName->setText(QStringLiteral("Meyer"));
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("zu groß"));
    e.Weiter();
    EXPECT_EQ(e.Continue, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Personal WHERE Nr = ?"), {big}).toString(), "Meyer");

    prompt.ok(QStringLiteral("zu groß"));
    EXPECT_TRUE(list->StationsUpdate(qint32(big)));
    EXPECT_TRUE(sequence.isEmpty());
    EXPECT_EQ(first.terminal().staff[StaffID8(qint32(other))], QStringLiteral("000000090500Alt   "));
}

// Escape while the save waits for a station does not close the editor under the save.
TEST_F(StaffAtStations, EscapeIsIgnoredWhileTheSaveWaitsForAStation)
{
    const qint64 nr = person(QStringLiteral("Meier"), QStringLiteral("Anna"), 123);
    const QString id = StaffID8(qint32(nr));
    first.terminal().staff[id] = kMeier;
    second.terminal().staff[id] = kMeier;
    openList();
    frmPEdit& e = openEditor(QStringLiteral("E"));
    e.txtName->setText(QStringLiteral("Meyer"));
    bool escaped = false;
    bool openAfterEscape = false;
    first.onCommand = [&](const QString& c) {
        if (body(c).startsWith(QLatin1String("P1"))) {
            QTest::keyClick(&e, Qt::Key_Escape);
            escaped = true;
            openAfterEscape = e.isVisible();
        }
    };
    ScriptedPrompt prompt;
    e.Weiter();
    EXPECT_TRUE(escaped);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(e.Continue, 2);
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Personal WHERE Nr = ?"), {nr}).toString(), "Meyer");
}

// A delete removes the person at the stations first; a station that refuses keeps the row;
// in ATM mode the row goes at once. The person's vehicles lose it, and the row above the
// deleted one becomes current.
TEST_F(StaffAtStations, DeleteRemovesThePersonAtTheStationsFirst)
{
    const qint64 a = person(QStringLiteral("Adler"), QStringLiteral("Jan"), 1);
    const qint64 b = person(QStringLiteral("Berg"), QStringLiteral("Ute"), 2);
    const qint64 c = person(QStringLiteral("Zorn"), QStringLiteral("Eva"), 3);
    addVehicle(1, QStringLiteral("S-AB 1"), {{"#PPtr", b}});
    addVehicle(2, QStringLiteral("S-AB 2"), {{"#PPtr", b}});
    addVehicle(3, QStringLiteral("S-AB 3"), {{"#PPtr", a}});
    const QString id = StaffID8(qint32(b));
    first.terminal().staff[id] = kMeier;
    second.terminal().staff[id] = kMeier;
    frmPersonal& w = openList();
    selectPerson(b);
    int rowsWhileSending = 0;
    second.onCommand = [&](const QString& cmd) {
        sequence << QStringLiteral("2:") + body(cmd);
        rowsWhileSending = rowCount(QStringLiteral("Personal"));
    };
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Yes, QStringLiteral("Wirklich löschen?"));
    w.btnDelete_Click();
    EXPECT_EQ(sequence, (QStringList{"1:J0", "2:J0", "1:P2" + id, "1:X7", "2:P2" + id, "2:X7"}));
    EXPECT_EQ(rowsWhileSending, 3);
    EXPECT_EQ(rowCount(QStringLiteral("Personal")), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Fuhrpark WHERE [#PPtr] IS NULL")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT [#PPtr] FROM Fuhrpark WHERE Nr = 3")).toLongLong(), a);
    EXPECT_EQ(w.CurrentNr, a);
    EXPECT_EQ(w.lblRecords->text(), "2");
    EXPECT_TRUE(w.btnDelete->isEnabled());

    // a station in use keeps the person everywhere in the table
    second.terminal().busy = true;
    first.terminal().staff[StaffID8(qint32(c))] = kMeier;
    second.terminal().staff[StaffID8(qint32(c))] = kMeier;
    selectPerson(c);
    prompt.answer(Prompt::Answer::Yes, QStringLiteral("Wirklich löschen?"));
    prompt.ok(QStringLiteral("Station in Verwendung, Funktion nicht durchgeführt"));
    w.btnDelete_Click();
    EXPECT_EQ(rowCount(QStringLiteral("Personal")), 2);
    EXPECT_EQ(w.lblRecords->text(), "2");

    // ATM mode: no station is asked; the first row goes and the next one becomes current
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    const qsizetype sent = sequence.size();
    selectPerson(a);
    prompt.answer(Prompt::Answer::Yes, QStringLiteral("Wirklich löschen?"));
    w.btnDelete_Click();
    EXPECT_EQ(w.CurrentNr, c);
    prompt.answer(Prompt::Answer::Yes, QStringLiteral("Wirklich löschen?"));
    w.btnDelete_Click();
    EXPECT_EQ(sequence.size(), sent);
    EXPECT_EQ(rowCount(QStringLiteral("Personal")), 0);
    EXPECT_EQ(w.lblRecords->text(), "0");
    EXPECT_TRUE(w.grdDaten->isHidden());
    EXPECT_TRUE(w.btnX->isEnabled());
    EXPECT_TRUE(w.btnNeu->isEnabled());
    EXPECT_FALSE(w.btnEdit->isEnabled());
    EXPECT_FALSE(w.btnDelete->isEnabled());

    // nothing left to delete
    prompt.ok(QStringLiteral("Ungültige Auswahl"));
    w.btnDelete_Click();
}
