#include "platform/IniFile.h"
#include "platform/JetWorkspace.h"
#include "platform/Workgroup.h"
#include "shell/schema.h"
#include "support/DeepFolder.h"
#include "support/TempDir.h"
#include "build_paths.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct SetupRun {
    int exitCode;
    QString errors;
};

SetupRun runSetup(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(QUORVEL_BUILD_DIR "/tools/quorvel-setup"), args);
    EXPECT_TRUE(p.waitForFinished(-1));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(QuorvelSetup, CreatesAnInstallationThatOpens)
{
    TempDir dir;
    const QString folder = dir.file("neu");
    const SetupRun run = runSetup({folder, "Geheim1", "0x234"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    const QString ini = folder + "/Quorvel.INI";
    const QString database = folder + "/Quorvel.MDB";
    const QString workgroup = folder + "/ORBA.MDW";
    // read as the program reads a setting that names a file
    EXPECT_EQ(IniFile::getString("Quorvel", "DBName", "", ini, IniFile::kPathChars), database);
    EXPECT_EQ(IniFile::getString("Options", "SystemDB", "", ini, IniFile::kPathChars), workgroup);
    EXPECT_TRUE(contents(ini).contains("\r\n"));

    EXPECT_TRUE(Workgroup::verify(workgroup, "ORBA", "Geheim1"));
    EXPECT_FALSE(Workgroup::verify(workgroup, "ORBA", "geheim1"));

    jet::Database db = jet::Workspace("ORBA").OpenDatabase(database);
    const int version = db.scalar("PRAGMA schema_version").toInt();
    EXPECT_TRUE(UpgradeDatabaseSchema(db));
    EXPECT_EQ(db.scalar("PRAGMA schema_version").toInt(), version);
    for (const auto& t : DatabaseTables())
        EXPECT_EQ(db.tableDef(t.name).fieldNames().size(), qsizetype(t.fields.size())) << t.name.toStdString();
    EXPECT_EQ(db.scalar("SELECT SysID FROM Daten").toInt(), 0x234);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Status").toInt(), 3);
}

TEST(QuorvelSetup, NeverOverwritesAnInstallation)
{
    TempDir dir;
    ASSERT_EQ(runSetup({dir.path(), "erstes"}).exitCode, 0);
    const QByteArray database = contents(dir.file("Quorvel.MDB"));
    const QByteArray workgroup = contents(dir.file("ORBA.MDW"));

    const SetupRun again = runSetup({dir.path(), "zweites"});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(again.errors.contains("bereits")) << again.errors.toStdString();
    EXPECT_EQ(contents(dir.file("Quorvel.MDB")), database);
    EXPECT_EQ(contents(dir.file("ORBA.MDW")), workgroup);
    EXPECT_TRUE(Workgroup::verify(dir.file("ORBA.MDW"), "ORBA", "erstes"));

    // a folder holding only a stray workgroup file is refused too, and nothing is made
    TempDir other;
    QFile stray(other.file("ORBA.MDW"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    EXPECT_NE(runSetup({other.path(), "x"}).exitCode, 0);
    EXPECT_FALSE(QFile::exists(other.file("Quorvel.MDB")));
    EXPECT_FALSE(QFile::exists(other.file("Quorvel.INI")));
}

TEST(QuorvelSetup, RefusesBadCalls)
{
    TempDir dir;
    // longer than any path the system takes
    const QString longFolder = dir.file(QString(PATH_MAX, 'x'));
    // a path the system takes, but no database name the engine takes
    const QString deep = MakeDeepFolder(dir.path(), 600);
    ASSERT_FALSE(deep.isEmpty());
    const QString tooDeep = deep + "/neu";
    struct Case { QStringList args; int code; };
    const Case cases[] = {
        {{}, 2},
        {{dir.path()}, 2},
        {{dir.path(), ""}, 2},
        {{dir.path(), "pw", "keine-zahl"}, 2},
        {{longFolder, "pw"}, 1},
        {{tooDeep, "pw"}, 1},
    };
    for (const auto& c : cases) {
        const SetupRun run = runSetup(c.args);
        EXPECT_EQ(run.exitCode, c.code) << c.args.join(' ').toStdString();
        if (c.code == 1) {
            EXPECT_TRUE(run.errors.contains("Der Pfad ist zu lang")) << run.errors.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(dir.file("Quorvel.MDB")));
    EXPECT_FALSE(QFile::exists(longFolder));
    EXPECT_FALSE(QFile::exists(tooDeep));
}
