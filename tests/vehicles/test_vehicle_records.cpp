// The vehicle and account records as the stations get them, the change rule and the km rule.
#include "link/master_data_pass.h"
#include "link/station_records.h"
#include "shell/shell_state.h"
#include "vehicles/vehicle_stations.h"

#include <gtest/gtest.h>

namespace {

// Vehicle 26 of installation 0A3: code 123456, MaxMenge 500, KM-Stand 1500, no lower limit,
// upper limit 2000, slotBits A and C, groups 1 and 3, not locked, "KM-Stand", "KM".
VehicleStationFields Sample()
{
    VehicleStationFields v;
    v.code = 123456;
    v.codeText = "123456";
    v.maxMengeText = "500";
    v.kmText = "1500";
    v.oLimitText = "2000";
    // Both members are bit masks: slot A is 1 and slot C is 4, group 1 is 1 and group 3 is 4, so
    // each comes to 5.
    v.slotBits = 5;
    v.groups = 5;
    return v;
}

// The expected ids end in 0A3, which is no argument of the record functions but shared Shell
// state. The fixture sets it for each test and puts the former value back, so that other tests in
// the same process keep theirs.
class VehicleRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Shell::InstallationId;
        Shell::InstallationId = "0A3";
    }
    void TearDown() override { Shell::InstallationId = saved_; }
    QString saved_;
};

} // namespace

TEST_F(VehicleRecords, FramesAsTheStationsGetThem)
{
    const VehicleStationFields v = Sample();
    // The line carries unpadded hex: 26 is 1A, followed by the installation 0A3, 123456 is 1E240,
    // 500 is 1F4, 1500 is 5DC and 2000 is 7D0. The fixed widths come later, in
    // BuildStationRecordF.
    EXPECT_EQ(VehicleRecordLine(26, v), "F 1A0A3 1E240 1F4 5DC 0 7D0 5 5 0 1");
    VehicleStationFields lockedHours = v;
    lockedHours.locked = true;
    lockedHours.hours = true;
    VehicleStationFields emptyBox = v;
    emptyBox.kmText.clear();
    // Differs from emptyBox only in the option: the reading sent turns from 1 into 0, and Mode 01
    // goes with it.
    VehicleStationFields notAsked = emptyBox;
    notAsked.km = KmOption::NotAsked;
    VehicleStationFields account;
    // 4711 is 1267 in hex. Card payment sets the top bit of the eight-digit code, which gives
    // 80001267.
    account.code = 4711;
    account.cardPayment = true;
    // A lock replaces the whole code with 1, and the card payment bit goes with it: 80001267
    // becomes 00000001.
    VehicleStationFields lockedAccount = account;
    lockedAccount.locked = true;
    struct Case {
        const char* what;
        // A whole frame or a cut from one. In a vehicle frame the station address starts at offset
        // 1, the command at 7, the vehicle id at 9, the code at 17, MaxMenge at 25, the reading at
        // 29, the limits at 37 and 41, the slots at 45, the groups at 47 and the Mode at 49.
        QString frame;
        const char* expected;
    };
    // The digit after the command letter is 0 for new, 1 for changed and 2 for delete. The two hex
    // digits before the line end are the inverted low byte of the sum of the characters from "%"
    // on: the delete frame adds up to hex 364, and 64 inverted is 9B.
    const std::vector<Case> cases = {
        {"new vehicle", BuildStationRecordF(VehicleRecordLine(26, v), "000001", "0"),
         "%000001F00001A0A30001E24001F4000005DC000007D00505000154\r\n"},
        {"changed vehicle", BuildStationRecordF(VehicleRecordLine(26, v), "000001", "1"),
         "%000001F10001A0A30001E24001F4000005DC000007D00505000153\r\n"},
        {"locked, in hours: Mode 50", BuildStationRecordF(VehicleRecordLine(26, lockedHours), "000001", "0").mid(49, 2),
         "50"},
        {"empty reading sent as 1", BuildStationRecordF(VehicleRecordLine(26, emptyBox), "000001", "0").mid(29, 8),
         "00000001"},
        {"none asked: 0 with Mode 1",
         BuildStationRecordF(VehicleRecordLine(26, notAsked), "000001", "0").mid(29, 8)
             + BuildStationRecordF(VehicleRecordLine(26, notAsked), "000001", "0").mid(49, 2),
         "0000000001"},
        {"account with BK-Bezahlung", BuildStationRecordA(AccountRecordLine(26, account), "000001", "0"),
         "%000001A00001A0A3800012670A\r\n"},
        {"locked account", BuildStationRecordA(AccountRecordLine(26, lockedAccount), "000001", "0").mid(17, 8),
         "00000001"},
        {"delete", DeleteVehicleFrame(26, "000001", false), "%000001F20001A0A39B\r\n"},
        {"delete account", DeleteVehicleFrame(26, "000001", true).left(17), "%000001A20001A0A3"},
        {"checksum command", ChecksumCommandFrame("000001").right(2), "\n\r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.frame, QString::fromLatin1(c.expected)) << c.what;
}

// Whether a change goes to the stations, against the row the list handed over.
TEST_F(VehicleRecords, ChangeConcernsTheStations)
{
    // Names and values pair up by position, and the cases below reach into the row by index: 3 is
    // Sperre, 4 Sorte, 5 KM-Stand and 10 Gruppe. A column added in the middle shifts them.
    const QStringList names = {"Nr", "Kennzeichen", "Code", "Sperre", "Sorte", "KM-Stand", "Notiz", "KM-ULimit",
                               "KM-OLimit", "MaxMenge", "Gruppe", "BK-Bezahlung", ""};
    // Holds the same values as Sample(), so the two agree until a case changes one side.
    const QStringList stored = {"26", "A", "123456", "0", "5", "1500", "alt", "", "2000", "500", "5", "0", ""};
    struct Case {
        const char* what;
        std::function<void(QStringList& old, VehicleStationFields& now)> change;
        bool send;
    };
    const std::vector<Case> cases = {
        {"nothing but Notiz", [](QStringList&, VehicleStationFields&) {}, false},
        {"forced", [](QStringList&, VehicleStationFields& n) { n.force = true; }, true},
        {"unlocked", [](QStringList& o, VehicleStationFields&) { o[3] = "-1"; }, true},
        {"locked", [](QStringList&, VehicleStationFields& n) { n.locked = true; }, true},
        {"in hours, only Notiz",
         [](QStringList& o, VehicleStationFields& n) {
             // 69 is 64 + 5: the hours flag sits in Sorte above the slot bits, so slots A and C in
             // hours equal the stored value.
             o[4] = "69";
             n.hours = true;
         },
         false},
        {"all groups cleared", [](QStringList&, VehicleStationFields& n) { n.groups = 0; }, true},
        {"no grade checked", [](QStringList&, VehicleStationFields& n) { n.slotBits = 0; }, true},
        {"upper limit", [](QStringList&, VehicleStationFields& n) { n.oLimitText = "2001"; }, true},
        {"reading", [](QStringList&, VehicleStationFields& n) { n.kmText = "1600"; }, true},
        {"take over, old value other than 0", [](QStringList&, VehicleStationFields& n) { n.km = KmOption::TakeOver; },
         true},
        {"take over, old value 0",
         [](QStringList& o, VehicleStationFields& n) {
             // Over a stored 0 a takeover is no reason to send, even with 1500 in the box.
             o[5] = "0";
             n.km = KmOption::TakeOver;
             n.kmText = "1500";
         },
         false},
        {"empty box over a stored 0",
         [](QStringList& o, VehicleStationFields& n) {
             // For a reading, an empty box is stored as 0, which equals the old value although the
             // stations would get 1.
             o[5] = "0";
             n.kmText.clear();
         },
         false},
        {"empty stored values count as 0",
         [](QStringList& o, VehicleStationFields& n) {
             o[4] = "";
             o[5] = "";
             o[10] = "";
             n.slotBits = 0;
             n.groups = 0;
             n.kmText.clear();
         },
         false},
        {"none asked over 1",
         [](QStringList& o, VehicleStationFields& n) {
             // "Not asked" is stored as 1 whatever the box holds, here still 1500, so nothing has
             // changed.
             o[5] = "1";
             n.km = KmOption::NotAsked;
         },
         false},
        {"BK-Bezahlung alone", [](QStringList&, VehicleStationFields& n) { n.cardPayment = true; }, false},
    };
    for (const Case& c : cases) {
        // Fresh copies for each case, since the change functions write into both.
        QStringList old = stored;
        VehicleStationFields now = Sample();
        c.change(old, now);
        EXPECT_EQ(VehicleChangeConcernsStations(names, old, now), c.send) << c.what;
    }
}

// KM-Stand as it is stored, and as the stations get it.
TEST_F(VehicleRecords, KmRule)
{
    struct Case {
        KmOption option;
        const char* box;
        qint32 stored;
        qint32 sent;
    };
    // A takeover is stored negative; with an empty box or 0 there is nothing to negate, so -2 is
    // stored and 0 sent. "Not asked" is stored as 1, yet a typed 700 still goes out.
    for (const Case& c : {Case{KmOption::TakeOver, "12345", -12345, 12345}, Case{KmOption::TakeOver, "", -2, 0},
                          Case{KmOption::TakeOver, "0", -2, 0}, Case{KmOption::NotAsked, "", 1, 0},
                          Case{KmOption::NotAsked, "700", 1, 700}, Case{KmOption::Reading, "", 0, 1},
                          Case{KmOption::Reading, "1500", 1500, 1500}}) {
        SCOPED_TRACE(c.box);
        EXPECT_EQ(StoredKmStand(c.option, c.box), c.stored);
        EXPECT_EQ(StationKmStand(c.option, c.box), c.sent);
    }
}
