// Every name the program builds from a file name of its settings, side by side: a station's
// fuel-data and system file, the station told by a file's name, the database's base name
// with its backup and the main window's caption. The settings hold whole paths, and a folder
// may hold dots (home folders named first.last): only the file's own name takes the number
// or loses its extension.
#include "admin/database_jobs.h"
#include "link/fuel_fetch.h"
#include "maintenance/file_transfer.h"
#include "shell/frmStart.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct NamedFile {
    const char* configured;
    const char* station3;   // the file of station 3
    const char* baseName;   // as the database's name
    const char* caption;    // the database's name in the main window's caption
};

const NamedFile kNamedFiles[] = {
    // a plain name
    {"Quorvel.tnk", "Quorvel_3.tnk", "Quorvel", "Quorvel"},
    {"C:\\Daten\\Quorvel.MDB", "C:\\Daten\\Quorvel_3.MDB", "Quorvel", "C:\\Daten\\Quorvel"},
    // no dot at all
    {"TANK", "TANK_3", "TANK", "TANK"},
    {"D:\\TANK", "D:\\TANK_3", "TANK", "D:\\TANK"},
    // a dot in a folder only
    {"/home/max.mustermann/daten/Quorvel.tnk", "/home/max.mustermann/daten/Quorvel_3.tnk", "Quorvel",
     "/home/max.mustermann/daten/Quorvel"},
    {"C:\\V1.0\\Quorvel.sys", "C:\\V1.0\\Quorvel_3.sys", "Quorvel", "C:\\V1.0\\Quorvel"},
    {"C:\\a.b\\TANK", "C:\\a.b\\TANK_3", "TANK", "C:\\a.b\\TANK"},
    // dots in both folder and name, with either separator
    {"/home/max.mustermann/fuhr.park.tnk", "/home/max.mustermann/fuhr_3.park.tnk", "fuhr", "/home/max.mustermann/fuhr"},
    {"C:\\Daten.alt/Quorvel.MDB", "C:\\Daten.alt/Quorvel_3.MDB", "Quorvel", "C:\\Daten.alt/Quorvel"},
    {"D:\\max.mustermann\\Quorvel.tnk.alt", "D:\\max.mustermann\\Quorvel_3.tnk.alt", "Quorvel",
     "D:\\max.mustermann\\Quorvel"},
};

TEST(FileNames, OnlyTheFilesOwnNameTakesTheNumberOrLosesItsExtension)
{
    for (const NamedFile& c : kNamedFiles) {
        SCOPED_TRACE(c.configured);
        const QString configured = QString::fromUtf8(c.configured);
        EXPECT_EQ(StationDataFileName(configured, 3), QString::fromUtf8(c.station3));
        EXPECT_EQ(StationSystemFileName(configured, 3), QString::fromUtf8(c.station3));
        // the station's file, as the local path it is opened under, is known as its own, also
        // where it has been moved to
        const QString local = QString::fromUtf8(c.station3).replace(QLatin1Char('\\'), QLatin1Char('/'));
        EXPECT_EQ(StationOfDataFile(configured, local), 3);
        EXPECT_EQ(StationOfDataFile(configured, QStringLiteral("/anderswo/") + QFileInfo(local).fileName()), 3);
        EXPECT_EQ(StationOfDataFile(configured, QString(configured).replace(QLatin1Char('\\'), QLatin1Char('/'))),
                  std::nullopt);
        EXPECT_EQ(DatabaseBaseName(configured), QString::fromUtf8(c.baseName));
        EXPECT_EQ(BackupFileName(QStringLiteral("/sicherung"), configured),
                  QStringLiteral("/sicherung\\") + c.baseName + QStringLiteral("_bak.mdb"));
        EXPECT_EQ(frmStart::ExtractDBName(configured), QString::fromUtf8(c.caption));
    }
    EXPECT_EQ(StationDataFileName(QStringLiteral("/home/max.mustermann/Quorvel.tnk"), 12),
              QStringLiteral("/home/max.mustermann/Quorvel_12.tnk"));
}

// The copy kept of a station's file stays beside it and is still known as that station's.
TEST(FileNames, AKeptCopyStaysInAFolderWithADot)
{
    TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("max.mustermann/daten")));
    const QString configured = dir.file(QStringLiteral("max.mustermann/daten/Quorvel.tnk"));
    const QString station = StationDataFileName(configured, 3);

    const QString kept = KeepDataFileCopy(station, QByteArrayLiteral("1;2;3\r\n"));

    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(QFileInfo(kept).absolutePath(), dir.file(QStringLiteral("max.mustermann/daten")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Quorvel_3-[0-9]{14}\\.tnk$")).match(QFileInfo(kept).fileName()).hasMatch())
        << kept.toStdString();
    EXPECT_EQ(FileBytes(kept), QByteArrayLiteral("1;2;3\r\n"));
    EXPECT_EQ(StationOfDataFile(configured, kept), 3);
}

} // namespace
