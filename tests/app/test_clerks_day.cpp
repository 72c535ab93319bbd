// Two clerks of one depot PC work a whole day turn about, each with his own program, both
// allowed to write the database: a fetch, a file sent to a station, a delivery, a report's
// print settings, preset and export, an invoice run, a backup and a restore, each step by the other
// clerk than the step before, twice round. Every step works, nothing is lost, and every file
// the program made or rewrote in the depot's folder is open to both clerks and to nobody the
// database shuts out: in a group depot whose clerks log in with the creation mask 022, and in
// a depot shared through ACLs. Root runs it with the two clerks' real programs; an ordinary
// user runs it with a second clerk whom the database's ACL names.
#include "admin/database_jobs.h"
#include "invoices/document_data.h"
#include "link/fuel_fetch.h"
#include "link/fuel_records.h"
#include "link/link_monitor.h"
#include "link/link_state.h"
#include "link/station_links.h"
#include "maintenance/file_transfer.h"
#include "maintenance/master_data_files.h"
#include "platform/ExclusiveLock.h"
#include "platform/IniFile.h"
#include "platform/JetDatabaseFolder.h"
#include "platform/Prompt.h"
#include "platform/TextControl.h"
#include "printing/export_file.h"
#include "reports/preset_store.h"
#include "reports/report_print_settings.h"
#include "shell/caches.h"
#include "shell/shell_state.h"
#include "stock/delivery_store.h"
#include "app/wiring.h"
#include "support/AccessAcl.h"
#include "support/ChildProcess.h"
#include "support/DepotUsers.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/KeptFiles.h"
#include "support/StationRecords.h"
#include "support/StaleSerialLocks.h"
#include "support/StationSimulator.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocument>
#include <QtEndian>

#include <fcntl.h>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ClerksDayParts {

using namespace AccessAcl;

constexpr int kInstallationId = 0x1F3;

class QuietMonitor : public LinkMonitor {
public:
    void Append(const QString&) override {}
    void Clear() override {}
    void ShowBelowMainWindow() override {}
    void Hide() override {}
};

// The fuelling number n of the day, as a station stores it: vehicle 17, driver 42, n litres
// and a minute of its own on 10.03.2010.
QString stationRecord(int n)
{
    return StationRecord(17, n, n * 100);
}

// The installation of the depot PC: its folder, settings and database.
struct Depot {
    QString folder;
    QString ini;
    QString db;
    QString file(const QString& name) const { return folder + QLatin1Char('/') + name; }
};

// A clerk's program as it runs one step: its settings and its database open under its login,
// the database used beside the other clerk's program (a shared lock on it), and every box it
// shows noted. What the step returns, and the boxes, are the step's text.
class ClerksProgram {
public:
    explicit ClerksProgram(const Depot& depot) : depot_(depot), lock_(depot.db)
    {
        Shell::IniFilePath = depot.ini;
        Shell::DatabasePath = depot.db;
        Shell::InstallationId = QStringLiteral("1F3");
        Shell::WorkgroupWorkspace = jet::Workspace(QStringLiteral("Admin"));
        Prompt::setHandler([this](const Prompt::Request& r) {
            boxes_ << r.text;
            return Prompt::Answer::Ok;
        });
        if (!lock_.lockShared())
            boxes_ << QStringLiteral("keine Sperre der Datenbank");
        try {
            Shell::MainDatabase = Shell::WorkgroupWorkspace.OpenDatabase(depot.db);
        } catch (const jet::Error& e) {
            boxes_ << e.description();
        }
    }
    // What the step said, and every box its program showed; "ok" where that is all.
    QString run(const std::function<QString(ClerksProgram&)>& step)
    {
        QString said;
        if (boxes_.isEmpty()) {
            try {
                said = step(*this);
                // the window's places, as every window writes them when it closes
                if (!IniFile::writeString(QStringLiteral("Position"), QStringLiteral("Fenster"), QStringLiteral("120,80"),
                                          depot_.ini))
                    boxes_ << QStringLiteral("Einstellungen nicht geschrieben");
            } catch (const jet::Error& e) {
                said = e.description();
            }
        }
        if (Shell::MainDatabase.isOpen())
            Shell::MainDatabase.Close();
        const QStringList all = QStringList(said.isEmpty() ? QStringList() : QStringList{said}) + boxes_;
        return all.isEmpty() ? QStringLiteral("ok") : all.join(QStringLiteral(" | "));
    }
    // The lines closed as the program closes them: no lock of a port is left behind
    ~ClerksProgram()
    {
        CloseFile(Link::kDataFileNumber);
        CloseFile(Link::kLogFileNumber);
        UnloadLinkControls();
        Link::TransferMonitor = nullptr;
    }
    ClerksProgram(const ClerksProgram&) = delete;
    ClerksProgram& operator=(const ClerksProgram&) = delete;
    ExclusiveLock& lock() { return lock_; }
    jet::Database& db() { return Shell::MainDatabase; }
    const Depot& depot() const { return depot_; }
    void box(const QString& text) { boxes_ << text; }

    // The two stations of the depot on simulated lines, made for this program (the line is
    // its clerk's), with the records given to the first.
    void openStations(const QStringList& records)
    {
        for (int i = 0; i < 2; ++i) {
            sims_[i].terminal().systemId = i == 0 ? QStringLiteral("AAA001") : QStringLiteral("BBB002");
            IniFile::writeString(QStringLiteral("Ports"), QStringLiteral("Com%1").arg(i + 1), sims_[i].devicePath(), depot_.ini);
        }
        for (const QString& record : records)
            sims_[0].terminal().records.push_back(record);
        Link::Encryption = false;
        Link::WaitForResponse = 300;
        Link::WaitForLongResponse = 600;
        Link::CommAttempts = 2;
        Link::UnlockPause = 10;
        Link::TransferMonitor = &monitor_;
        Link::LoadStationRows = &StationRowsFromDatabase;
        Shell::LinkSetup.ConnectionMode = 0;
        LoadGradeAndTankNames(db());
        BuildInterfaceList(true);
        OpenAllConnections(nullptr);
    }
    int storedAtStation() { return int(sims_[0].terminal().records.size()); }

private:
    Depot depot_;
    ExclusiveLock lock_;
    QStringList boxes_;
    StationSimulator sims_[2];
    QuietMonitor monitor_;
};

int fuellings(jet::Database& db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM Tankdaten")).toInt();
}

// One step of the day; round is 0 or 1, so that the second time round books other fuellings.
struct Step {
    const char* name;
    std::function<QString(ClerksProgram& program, int round)> run;
};

// The names a backup and a restore work with, as the settings give them.
DatabaseNames jobNames(const Depot& depot)
{
    return {depot.db, depot.file(QStringLiteral("Quorvel_bak.mdb")), depot.file(QStringLiteral("Quorvel.tmp"))};
}

// What a backup or a restore told: nothing but a notice where it was done.
QString jobText(const FileJobResult& done)
{
    return done.outcome == FileJobResult::Outcome::Done ? done.notice : done.errorText;
}

std::vector<Step> steps()
{
    return {
        {"fetch",
         [](ClerksProgram& p, int round) {
             const int before = fuellings(p.db());
             p.openStations({stationRecord(1 + 3 * round), stationRecord(2 + 3 * round), stationRecord(3 + 3 * round)});
             FetchFuelData(p.db(), nullptr);
             const int booked = fuellings(p.db()) - before;
             return booked == 3 && p.storedAtStation() == 0 ? QString() : QStringLiteral("%1 gebucht").arg(booked);
         }},
        {"send the staff to a station",
         [](ClerksProgram& p, int) {
             const QString file = p.depot().file(QStringLiteral("Quorvel.Per"));
             const MasterDataFileResult written = WriteMasterDataFile(p.db(), MasterDataFile::Personaldatei, file);
             if (!written.written)
                 return written.warning;
             p.openStations({});
             const FileTransferResult sent = SendFileToStation(file, 0, nullptr);
             return sent.opened && sent.stored == written.lines && !sent.stopped ? QString()
                                                                                  : QStringLiteral("%1 gesendet").arg(sent.stored);
         }},
        {"a delivery",
         [](ClerksProgram& p, int round) {
             jet::Recordset rs = p.db().OpenRecordset(kDeliveryListSql + kDeliveryListOrder);
             DeliveryEntry entry;
             entry.firma = QStringLiteral("Mineralöl Nord %1").arg(round);
             entry.preis = QStringLiteral("1,500");
             entry.menge = QStringLiteral("700");
             entry.datum = QStringLiteral("10.03.2010");
             entry.sorte = QStringLiteral("Diesel");
             bool rowWritten = false;
             SaveDelivery(p.db(), rs, entry, DeliveryWrite::New, {true, true, 1}, rowWritten);
             return rowWritten ? QString() : QStringLiteral("keine Lieferung");
         }},
        {"a report's print settings, preset and export",
         [](ClerksProgram& p, int round) {
             // what the report's print dialog stores when it closes
             ReportPrintLayout layout;
             layout.headings = {QStringLiteral("Tankbericht"), QStringLiteral("Tag %1").arg(round)};
             if (!WriteReportPrintValues(ReportPrintValues(layout)))
                 return QStringLiteral("Druckeinstellungen nicht geschrieben");
             Reports::EnsurePresetTable(p.db());
             Reports::AddPreset(p.db(), QStringLiteral("Bericht"), QStringLiteral("Tag %1").arg(round), QStringLiteral("Fahrzeug"));
             // the clerk names the export himself, in his own folder
             const QString exportFile = QDir::homePath() + QStringLiteral("/Bericht.txt");
             const ExportResult exported = WriteExportFile(exportFile, QStringLiteral(";"), [&](ExportLines& lines) {
                 jet::Recordset rs = p.db().OpenRecordset(QStringLiteral("SELECT Nr, Menge FROM Tankdaten ORDER BY Nr"));
                 for (; !rs.IsEOF(); rs.MoveNext()) {
                     lines.field(rs.value(0).toString());
                     lines.field(rs.value(1).toString());
                     lines.endLine();
                 }
             });
             return exported.outcome == ExportResult::Outcome::Written ? QString() : ExportResultText(exported);
         }},
        {"an invoice run",
         [](ClerksProgram& p, int round) {
             IniFile::writeString(QStringLiteral("Quorvel"), QStringLiteral("RFilename"),
                                  p.depot().file(QStringLiteral("Rechnung.rtf")), p.depot().ini);
             TextControl invoice;
             invoice.document()->setPlainText(QStringLiteral("Rechnung, Lauf %1").arg(round));
             invoice.SaveDocument(p.depot().file(QStringLiteral("Rechnung.rtf")), true);
             Invoices::DocumentDataText text(Invoices::DocumentHeader{false, false, {}, "01.03.2010", "31.03.2010"});
             text.AddAddress(QStringLiteral("42"));
             jet::Recordset rs = p.db().OpenRecordset(QStringLiteral("SELECT Nr FROM Tankdaten ORDER BY Nr"));
             for (; !rs.IsEOF(); rs.MoveNext())
                 text.AddFuelling(rs.value(0).toString());
             if (const QString failed = Invoices::WriteDocumentDataFile(Invoices::DocumentDataPath(), text.bytes());
                 !failed.isEmpty())
                 return failed;
             const Invoices::DocumentData read = Invoices::ReadDocumentData(Invoices::DocumentDataPath(), 0);
             return read.error;
         }},
        {"a backup", [](ClerksProgram& p, int) { return jobText(BackupDatabase(p.db(), p.lock(), jobNames(p.depot()))); }},
        {"a restore", [](ClerksProgram& p, int) { return jobText(RestoreDatabase(p.db(), p.lock(), jobNames(p.depot()))); }},
    };
}

// Makes the installation in folder: the settings, the database with a grade, a tank, two
// stations, a driver and a vehicle, and the stations' system file.
Depot makeInstallation(const QString& folder)
{
    Depot depot{folder, folder + QStringLiteral("/Quorvel.INI"), folder + QStringLiteral("/Quorvel.MDB")};
    TestDatabase base;
    base.openMainDatabase(folder, kInstallationId);
    for (const auto& [key, value] : std::vector<std::pair<QString, QString>>{
             {"Fueldatafile", depot.file("Quorvel.tnk")},
             {"LogFileName", depot.file("Quorvel.log")},
             {"PersonellFile", depot.file("Quorvel.Per")},
             {"RootDirectory", folder},
             {"DBBakName", depot.file("Quorvel_bak.mdb")},
             {"DBScratchName", depot.file("Quorvel.tmp")}})
        IniFile::writeString(QStringLiteral("Quorvel"), key, value, depot.ini);
    base.writeSystemFile("V 0 0 0 0 0 0 0 0 0 0 3\r\n");
    TestDatabase::addGrade(1, QStringLiteral("Diesel"));
    TestDatabase::addTank(1, QStringLiteral("Tank 1"), 1, 1000000, {{"Wert", 10000}});
    for (int nr : {1, 2})
        TestDatabase::addStation(nr, QStringLiteral("Station %1").arg(nr), nr == 1 ? QStringLiteral("Nord") : QStringLiteral("Sued"),
                                 {{"SystemID", nr == 1 ? "AAA001" : "BBB002"},
                                  {"Aktiv", -1},
                                  {"Schnittstelle", QStringLiteral("F,%1,9600,n,8,2").arg(nr)},
                                  {"LagerA", 1}});
    TestDatabase::insert(QStringLiteral("Personal"), {{"Nr", 42}, {"Name", QStringLiteral("Wagner")},
                                                      {"Vorname", QStringLiteral("Eva")}, {"Code", 142}, {"Gruppe", 255},
                                                      {"Sperre", 0}});
    TestDatabase::addVehicle(17, QStringLiteral("HH-Q 17"), {{"KM-Stand", 1000}, {"Verbrauch", 8}, {"Toleranz", 10}});
    base.closeMainDatabase();
    return depot;
}

// The program's files in the depot's folder: every regular file but the lock files, which
// hold nothing and which every user may lock.
QStringList programFiles(const QString& folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    files.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".lck")); });
    return files;
}

// Who may do what with a file, from its mode and ACL: this user, the second clerk and anybody
// else (the most any other user or group gets), rwx as the three lowest bits each.
struct Rights {
    mode_t me = 0;
    mode_t second = 0;
    mode_t anybodyElse = 0;
};

Rights rightsOn(const QString& path, uid_t second)
{
    Rights rights;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return rights;
    const QByteArray acl = AccessAcl::of(path);
    mode_t mask = 07;
    mode_t group = (st.st_mode >> 3) & 07;
    std::vector<std::pair<uid_t, mode_t>> named;
    std::vector<mode_t> groups;
    for (qsizetype at = 4; at + 8 <= acl.size(); at += 8) {
        const quint16 tag = qFromLittleEndian<quint16>(acl.constData() + at);
        const mode_t perm = qFromLittleEndian<quint16>(acl.constData() + at + 2) & 07;
        const quint32 id = qFromLittleEndian<quint32>(acl.constData() + at + 4);
        if (tag == kMask)
            mask = perm;
        else if (tag == kGroupObj)
            group = perm;
        else if (tag == kUser)
            named.emplace_back(uid_t(id), perm);
        else if (tag == kGroup)
            groups.push_back(perm);
    }
    const auto of = [&](uid_t user) -> std::optional<mode_t> {
        if (user == st.st_uid)
            return (st.st_mode >> 6) & 07;
        for (const auto& [id, perm] : named)
            if (id == user)
                return perm & mask;
        return std::nullopt;
    };
    rights.me = of(::geteuid()).value_or(0);
    rights.second = of(second).value_or(st.st_mode & 07);
    rights.anybodyElse = (st.st_mode & 07) | (group & mask);
    for (const mode_t perm : groups)
        rights.anybodyElse |= perm & mask;
    for (const auto& [id, perm] : named)
        if (id != ::geteuid() && id != second)
            rights.anybodyElse |= perm & mask;
    return rights;
}

} // namespace ClerksDayParts

using namespace ClerksDayParts;

// The day of two clerks turn about, twice round; each step runs in a child as its clerk's
// program (as who() makes it). After each step, check() looks at every file of the program's.
class ClerksDay : public ::testing::Test {
protected:
    // What makes a child the program of clerk n (0 or 1) of the day.
    virtual std::function<void()> asClerk(int clerk, const Depot& depot) = 0;
    // Whether every file of the program's is open to both clerks and to nobody else.
    virtual void check(const Depot& depot, int clerk) = 0;

    // The whole day in the depot; the folder is made as prepare says, the installation in it
    // is then given to the depot as share says.
    void runDay(const std::function<void(const QString& folder)>& prepare, const std::function<void(const Depot&)>& share)
    {
        const QString folder = dir.file(QStringLiteral("Depot"));
        ASSERT_TRUE(QDir().mkdir(folder));
        const Depot depot = makeInstallation(folder);
        prepare(folder);
        share(depot);
        int booked = 0;
        const std::vector<Step> day = steps();
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < day.size(); ++i) {
                const int clerk = int((size_t(round) * day.size() + i) % 2);
                SCOPED_TRACE(testing::Message() << "round " << round + 1 << ", " << day[i].name << " by clerk " << "AB"[clerk]);
                const ChildEnd end = RunInChild(
                    [&] {
                        ClerksProgram program(depot);
                        return program.run([&](ClerksProgram& p) { return day[i].run(p, round); });
                    },
                    asClerk(clerk, depot), 120);
                EXPECT_TRUE(end.endedNormally()) << end.status;
                EXPECT_EQ(end.text, "ok");
                if (QLatin1String(day[i].name) == QLatin1String("fetch"))
                    booked += 3;
                // nothing booked is lost
                {
                    jet::Database db = jet::Database::openReadOnly(depot.db);
                    EXPECT_EQ(fuellings(db), booked);
                    db.Close();
                }
                check(depot, clerk);
            }
        }
        // the day's files are all there
        for (const char* name : {"Quorvel.INI", "Quorvel.MDB", "Quorvel.log", "Quorvel_1.tnk", "Quorvel.Per", "Docdata.dat",
                                 "Rechnung.rtf", "Quorvel.sys"})
            EXPECT_TRUE(programFiles(depot.folder).contains(QLatin1String(name))) << name;
        EXPECT_TRUE(programFiles(depot.folder).contains(QStringLiteral("Quorvel_bak.mdb")));
    }

    TempDir dir{TempDir::For::OtherUsersToo};
};

// The day as root runs it: the clerks' real programs, each as his login starts it (creation
// mask 022, a folder of his own as his home, where he puts what he names himself).
class TwoClerksDay : public ClerksDay {
protected:
    void SetUp() override
    {
        using namespace DepotUsers;
        // an ordinary user has OneClerksDay
        if (const QString why = prepareDepotUsers(dir, users); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        for (const uid_t clerk : {kClerkA, kClerkB}) {
            const QString home = dir.file(QStringLiteral("home%1").arg(clerk));
            ASSERT_TRUE(QDir().mkdir(home));
            ASSERT_EQ(::chown(QFile::encodeName(home).constData(), clerk, clerk), 0);
        }
    }
    static uid_t clerkId(int clerk) { return clerk == 0 ? DepotUsers::kClerkA : DepotUsers::kClerkB; }
    std::function<void()> asClerk(int clerk, const Depot&) override
    {
        const uid_t who = clerkId(clerk);
        return [this, who] {
            DepotUsers::becomeDepotUser(users, who)();
            ::umask(022);
            qputenv("HOME", QFile::encodeName(dir.file(QStringLiteral("home%1").arg(who))));
        };
    }
    // The names of the program's files in the depot's folder that the user may open so.
    QStringList mayOpen(const Depot& depot, uid_t who, int access)
    {
        const ChildEnd end = RunInChild(
            [&] {
                QStringList opened;
                for (const QString& name : programFiles(depot.folder)) {
                    const int fd = ::open(QFile::encodeName(depot.file(name)).constData(), access | O_NONBLOCK | O_NOCTTY);
                    if (fd >= 0) {
                        opened << name;
                        ::close(fd);
                    }
                }
                return opened.join(QLatin1Char(' '));
            },
            DepotUsers::becomeDepotUser(users, who), 60);
        EXPECT_TRUE(end.endedNormally()) << end.status;
        return end.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    static QString looks(const Depot& depot)
    {
        QString out;
        for (const QString& name : QDir(depot.folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            out += "\n  " + name + ' ' + LookText(depot.file(name));
        return out;
    }
    // Both clerks read and write every file; a user the database shuts out, who may pass the
    // folder, opens none.
    void check(const Depot& depot, int) override
    {
        const QStringList files = programFiles(depot.folder);
        for (int clerk : {0, 1})
            EXPECT_EQ(mayOpen(depot, clerkId(clerk), O_RDWR), files) << "clerk " << "AB"[clerk] << looks(depot).toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(depot.folder).constData(), &st), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(depot.folder).constData(), (st.st_mode & 07777) | 01), 0);
        EXPECT_EQ(mayOpen(depot, DepotUsers::kOutsider, O_RDONLY), QStringList());
        ASSERT_EQ(::chmod(QFile::encodeName(depot.folder).constData(), st.st_mode & 07777), 0);
    }

    QString users;
};

// A group depot: the folder 2770 of the group "depot", every file of the installation 0660 of
// the group, both clerks members, each with the creation mask 022. In the lock folder (one of
// the test's own, as the machine's) lie the lock files that another user's program left on
// every line when it ended hard: the clerks fetch and send all the same, and leave the files
// where they lay.
TEST_F(TwoClerksDay, InAGroupDepotEveryStepWorksAndNobodyElseReadsAFile)
{
    using namespace DepotUsers;
    const StaleSerialLocks stale(dir.file(QStringLiteral("lock")), kOutsider);
    runDay(
        [](const QString& folder) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, kDepotGroup), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
        },
        [](const Depot& depot) {
            for (const QString& name : programFiles(depot.folder)) {
                ASSERT_EQ(::chown(QFile::encodeName(depot.file(name)).constData(), kClerkA, kDepotGroup), 0);
                setLook(depot.file(name), 0660);
            }
        });
    EXPECT_TRUE(stale.allThere());
}

// A depot shared through ACLs: the folder, the database and the settings of clerk A, who lets
// clerk B in by their ACLs and nobody else; the folder lets everybody pass.
TEST_F(TwoClerksDay, InADepotSharedThroughAclsEveryStepWorksAndNobodyElseReadsAFile)
{
    using namespace DepotUsers;
    if (!aclsTakenIn(dir.path()))
        GTEST_SKIP() << "the file system of the test's folder takes no ACL";
    runDay(
        [](const QString& folder) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kClerkA, kClerkA), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0711), 0);
            ASSERT_EQ(give(folder, make({{kUserObj, 7}, {kUser, 7, kClerkB}, {kGroupObj, 1}, {kMask, 7}, {kOther, 1}})), 0);
        },
        [](const Depot& depot) {
            for (const QString& name : programFiles(depot.folder)) {
                ASSERT_EQ(::chown(QFile::encodeName(depot.file(name)).constData(), kClerkA, kClerkA), 0);
                setLook(depot.file(name), 0600, make({{kUserObj, 6}, {kUser, 6, kClerkB}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}}));
            }
        });
}

// The day as an ordinary user can run it: both clerks' programs are this user's, and the
// database and the settings let in a second clerk (a user number nobody has) by their ACLs.
// Every file the day makes or rewrites gives him what the database gives him, and nobody else
// anything, as its mode and ACL say. (A file that shows as the other clerk's to the program
// that rewrites it is tried in the platform's tests of the kept files, with the same seam.)
class OneClerksDay : public ClerksDay {
protected:
    static constexpr uid_t kSecond = 4242;
    void SetUp() override
    {
        if (!aclsTakenIn(dir.path()))
            GTEST_SKIP() << "the file system of the test's folder takes no ACL";
        home = dir.file(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkdir(home));
    }
    std::function<void()> asClerk(int, const Depot&) override
    {
        return [this] {
            ::umask(022);
            qputenv("HOME", QFile::encodeName(home));
        };
    }
    void check(const Depot& depot, int) override
    {
        for (const QString& name : programFiles(depot.folder)) {
            const Rights rights = rightsOn(depot.file(name), kSecond);
            EXPECT_EQ(rights.me & 06, 06u) << name.toStdString() << ' ' << LookText(depot.file(name)).toStdString();
            EXPECT_EQ(rights.second & 06, 06u) << name.toStdString() << ' ' << LookText(depot.file(name)).toStdString();
            EXPECT_EQ(rights.anybodyElse, 0u) << name.toStdString() << ' ' << LookText(depot.file(name)).toStdString();
        }
    }

    QString home;
};

TEST_F(OneClerksDay, EveryStepWorksAndEveryFileIsOpenToBothClerksAndNobodyElse)
{
    runDay([](const QString& folder) { ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0); },
           [](const Depot& depot) {
               const QByteArray acl = make({{kUserObj, 6}, {kUser, 6, kSecond}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}});
               for (const QString& name : programFiles(depot.folder))
                   setLook(depot.file(name), 0600, acl);
           });
}
