// What the stations get of a person: the frames, the record line and which changes count.
#include "link/master_data_pass.h"
#include "link/station_frame.h"
#include "link/station_records.h"
#include "shell/shell_state.h"
#include "staff/staff_list.h"
#include "staff/staff_stations.h"
#include "support/ScriptedPrompt.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Pins the installation number, because it is part of the ids in the frames and the expected texts
// below contain 123. The previous value is put back so that other tests don't see it; no database
// is involved.
class StaffRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Shell::InstallationId;
        Shell::InstallationId = QStringLiteral("123");
    }
    void TearDown() override { Shell::InstallationId = saved_; }

private:
    QString saved_;
};

} // namespace

TEST_F(StaffRecords, FrameOracles)
{
    struct Case {
        QString built;
        QString expected;
    };
    // The three lines cover a usual record, the largest number that fits with a name padded by
    // blanks, and a record of zeros with a name that is too long. Numbers go out in hexadecimal:
    // 26 is 1A, 42 is 2A and 1999999999 is 773593FF.
    const QString line1 = StaffRecordLine(26, 42, 5, true, QStringLiteral("Anna Maria"));
    const QString line2 = StaffRecordLine(0xFFFFF, 1999999999, 255, false, QStringLiteral("  Li "));
    const QString line3 = StaffRecordLine(1, 0, 0, false, QStringLiteral("Schmidtbauer"));
    const Case cases[] = {
        {DeleteStaffFrame(26, QStringLiteral("000001")), QStringLiteral("%000001P20001A1239F\r\n")},
        {ChecksumCommandFrame(QStringLiteral("000001")), QStringLiteral("%000001X72A\n\r")},
        {BuildStationRecordP(line1, QStringLiteral("000001"), QStringLiteral("0")),
         AppendChecksum(QStringLiteral("%000001P00001A1230000002A0510Anna  ")) + QStringLiteral("\r\n")},
        {BuildStationRecordP(line1, QStringLiteral("000001"), QStringLiteral("1")),
         AppendChecksum(QStringLiteral("%000001P10001A1230000002A0510Anna  ")) + QStringLiteral("\r\n")},
        {BuildStationRecordP(line2, QStringLiteral("ABC123"), QStringLiteral("1")),
         AppendChecksum(QStringLiteral("%ABC123P1FFFFF123773593FFFF00Li    ")) + QStringLiteral("\r\n")},
        {BuildStationRecordP(line3, QStringLiteral("ABC123"), QStringLiteral("0")),
         AppendChecksum(QStringLiteral("%ABC123P000001123000000000000Schmid")) + QStringLiteral("\r\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.expected);
    // The record line still has the name cut to six characters, Anna M, while the frame above
    // carries only Anna, filled up with blanks to six.
    EXPECT_EQ(line1, QStringLiteral("P 1A123 2A 5 10 Anna M"));
    // Five hexadecimal digits of the number followed by the installation number.
    EXPECT_EQ(StaffID8(26), QStringLiteral("0001A123"));
}

TEST_F(StaffRecords, ChangesThatConcernTheStations)
{
    // Names and values are parallel lists, so index 3 is Sperre and index 4 Telefon1 in the copies
    // changed below.
    const QStringList names = {"Nr", "Name", "Code", "Sperre", "Telefon1", "Gruppe", ""};
    const QStringList stored = {"7", "Meier", "42", "0", "0711", "5", ""};
    const StaffStationFields same{QStringLiteral("Meier"), QStringLiteral("42"), false, 5, false};
    struct Case {
        const char* what;
        QStringList values;
        StaffStationFields now;
        bool send;
    };
    // Copies the unchanged person and applies one change, so each case differs from the stored row
    // in a single field.
    auto with = [&](auto change) {
        StaffStationFields f = same;
        change(f);
        return f;
    };
    QStringList locked = stored;
    locked[3] = "-1";
    QStringList nullLock = stored;
    nullLock[3] = "";
    QStringList phone = stored;
    phone[4] = "0815";
    // A change counts when name, code, lock or groups differ from the stored row, or when sending
    // is forced. Names are compared with case, and an empty Sperre is read as not locked, so it
    // makes a difference only if the person is locked now.
    const Case cases[] = {
        {"nothing changed", stored, same, false},
        {"only Telefon1", phone, same, false},
        {"Name", stored, with([](auto& f) { f.name = "Meyer"; }), true},
        {"Name in another case", stored, with([](auto& f) { f.name = "meier"; }), true},
        {"Code", stored, with([](auto& f) { f.code = "43"; }), true},
        {"locked now", stored, with([](auto& f) { f.locked = true; }), true},
        {"unlocked now", locked, same, true},
        {"still locked", locked, with([](auto& f) { f.locked = true; }), false},
        {"Null Sperre counts as 0, locked now", nullLock, with([](auto& f) { f.locked = true; }), true},
        {"Null Sperre counts as 0, not locked", nullLock, same, false},
        {"a group bit", stored, with([](auto& f) { f.groups = 7; }), true},
        {"forced", stored, with([](auto& f) { f.force = true; }), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StaffChangeConcernsStations(names, c.values, c.now), c.send) << c.what;
}

TEST_F(StaffRecords, NumbersBeyondTheStationsIdsAreNotSent)
{
    ScriptedPrompt prompt;
    // The id has room for five hexadecimal digits, so 0xFFFFF = 1048575 is the last number that
    // fits. It must pass without a message; the next one is refused with a warning.
    EXPECT_TRUE(StaffNrSendable(0xFFFFF));
    EXPECT_TRUE(prompt.shown().empty());
    prompt.ok(QStringLiteral("zu groß"));
    EXPECT_FALSE(StaffNrSendable(0x100000));
}

TEST(StaffListRules, ShownTextsOfTheSpecialColumns)
{
    // 30.12.1899 is day 0 of the date count and stands for no date, so the date columns show it as
    // empty text.
    const QVariant zeroDate = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    const QVariant someDate = QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC);
    struct Case {
        const char* field;
        QVariant value;
        QString shown;
    };
    // Each group bit shows its own digit or a dash in its place: 5 = 1 + 4 gives 1-3-----. Null is
    // treated like 0 for groups and lock, and other columns pass their text through.
    const Case cases[] = {
        {"Gruppe", 5, "1-3-----"},
        {"Gruppe", 0, "--------"},
        {"Gruppe", 255, "12345678"},
        {"Gruppe", QVariant(), "--------"},
        {"Sperre", -1, "Sperre"},
        {"Sperre", 0, ""},
        {"Sperre", QVariant(), ""},
        {"GebDatum", zeroDate, ""},
        {"Termin1", zeroDate, ""},
        {"Termin2", someDate, "01.03.2024"},
        {"Name", QStringLiteral("Meier"), "Meier"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PersonalCellText(QString::fromLatin1(c.field), c.value), c.shown) << c.field;
    EXPECT_EQ(PersonDisplayName(QStringLiteral("Meier"), QStringLiteral("Anna")), "Meier Anna");
    // The blank belongs between two names only; with one part Null there must be none left at
    // either end.
    EXPECT_EQ(PersonDisplayName(QVariant(), QStringLiteral("Anna")), "Anna");
    EXPECT_EQ(PersonDisplayName(QStringLiteral("Meier"), QVariant()), "Meier");
}
