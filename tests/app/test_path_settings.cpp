// The settings that name a file or a folder, each where the program takes it: read whole
// however deep the named file lies, up to the longest path the system takes. The lists the
// program keeps in settings are read cut at 79 characters as they always were.
#include "admin/frmKonfig.h"
#include "admin/frmSysKonfiguration.h"
#include "invoices/document_data.h"
#include "link/fuel_fetch.h"
#include "link/link_state.h"
#include "link/station_links.h"
#include "link/station_records.h"
#include "platform/FileWrites.h"
#include "platform/IniFile.h"
#include "printing/frmPDatei.h"
#include "printing/print_layout.h"
#include "service/frmJournal.h"
#include "service/frmProtokoll.h"
#include "shell/frmDBSelect.h"
#include "shell/help_topics.h"
#include "shell/startup.h"
#include "shell/window_utils.h"
#include "staff/frmPersonal.h"
#include "stock/stock_list.h"
#include "support/DeepFolder.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <functional>
#include <gtest/gtest.h>

namespace {

class PathSettings : public DatabaseTest {
protected:
    void set(const char* section, const char* key, const QString& value)
    {
        ASSERT_TRUE(IniFile::writeString(QString::fromLatin1(section), QString::fromLatin1(key), value, Shell::IniFilePath));
    }
};

// The name as a file of the program's own (the database's backup and scratch file, the
// station files, the log): the program knows the very file the setting names.
QString ownFile(const QString& name) { return FileWrites::isOwnFile(name) ? name : QStringLiteral("(kein eigenes)"); }

struct PathSetting {
    const char* section;
    const char* key;
    const char* fileName;   // the name's last part; "" for a folder
    // What the program takes from the setting, and what that is for the name written.
    std::function<QString(const QString& name)> taken;
    std::function<QString(const QString& name)> expected = [](const QString& name) { return name; };
};

} // namespace

// Every length from beyond the 79 characters that other settings give back up to the longest
// path the system opens, each setting of a file or a folder where the program reads it.
TEST_F(PathSettings, ComeBackWholeWhereverTheProgramReadsThem)
{
    const PathSetting settings[] = {
        {"Databases", "Database_1", "Filiale.mdb", [](const QString&) { return frmDBSelect::OfferedDatabases().value(0); }},
        {"Quorvel", "DBBakName", "Quorvel_bak.mdb", ownFile},
        {"Quorvel", "DBScratchName", "Quorvel_tmp.mdb", ownFile},
        {"Quorvel", "DBBakRoot", "",
         [](const QString&) {
             frmKonfig window;
             window.btnSicherungsdateien_Click();
             return window.lblDatenbank->text();
         }},
        {"Quorvel", "DBTDIName", "Vor dem Import.mdb", [](const QString&) { return ReadLinkSettings().DBTDIName; }},
        {"Quorvel", "RootDirectory", "", [](const QString&) { return FileDialogStart(QString()); }},
        {"Quorvel", "RootDirectory", "", [](const QString&) { return Invoices::DocumentDataPath(); },
         [](const QString& name) { return name + QLatin1Char('/') + Invoices::kDocumentDataName; }},
        {"Quorvel", "RootDirectory", "",
         [](const QString&) {
             const QString kept = Shell::HelpFile;
             Shell::HelpFile.clear();
             const QString help = LocalHelpFile();
             Shell::HelpFile = kept;
             return help;
         },
         [](const QString& name) { return name + QStringLiteral("/Quorvel.chm"); }},
        {"Quorvel", "Fueldatafile", "Quorvel.tnk", ownFile},
        {"Quorvel", "LogFileName", "Quorvel.log",
         [](const QString& name) {
             const bool opened = OpenLogFile();
             CloseFile(Link::kLogFileNumber);
             return opened && QFileInfo(name).isFile() ? name : QStringLiteral("(nicht angelegt)");
         }},
        {"Quorvel", "SystemFile", "Quorvel.sys",
         [](const QString& name) {
             // the twelfth word: the prices' decimals (written in place: a file made beside
             // it would have a name longer than the longest)
             QFile file(name);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("V 1 0 30 120 0 5 1 0 0 1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n");
             file.close();
             Link::PriceDecimals = 0;
             ReadPriceDecimals();
             return QString::number(Link::PriceDecimals);
         },
         [](const QString&) { return QStringLiteral("2"); }},
        {"Quorvel", "SystemFile", "Quorvel.sys", [](const QString&) { return frmSysKonfiguration().txtSystemFile->text(); }},
        {"Quorvel", "SystemStringFile", "Quorvel.spr",
         [](const QString&) { return frmSysKonfiguration().txtSystemStringfile->text(); }},
        {"Quorvel", "JrnlDirectory", "", [](const QString&) { return frmJournal().JournalDirectory; }},
        {"Quorvel", "Protocolfile", "Protokoll.txt", [](const QString&) { return frmProtokoll().lblFile->text(); }},
        {"Quorvel", "PExportFile", "Personal.csv",
         [](const QString&) {
             frmPersonal list;
             list.CreateWindowContent();
             return frmPDatei(list, &list).txtDatei->text();
         }},
        {"Ports", "Com1", "ttyUSB0", [](const QString&) { return SerialDeviceName(1); }},
    };
    const auto restore = qScopeGuard([] { Link::PriceDecimals = 3; });
    // the shortest fits below a temporary folder of 50 characters
    for (const int length : {150, 500, PATH_MAX - 1}) {
        int row = 0;
        for (const PathSetting& s : settings) {
            const QString fileName = QString::fromUtf8(s.fileName);
            const QString folder = MakeDeepFolder(dir.file(QStringLiteral("%1-%2").arg(++row).arg(length)),
                                                  fileName.isEmpty() ? length : length - 1 - int(fileName.size()));
            ASSERT_FALSE(folder.isEmpty()) << s.key << " " << length;
            const QString name = fileName.isEmpty() ? folder : folder + QLatin1Char('/') + fileName;
            ASSERT_EQ(name.size(), length);
            SCOPED_TRACE(QStringLiteral("%1 of %2 characters").arg(QString::fromLatin1(s.key)).arg(length).toStdString());
            set(s.section, s.key, name);
            const QString taken = s.taken(name);
            const QString expected = s.expected(name);
            EXPECT_TRUE(taken == expected) << "took " << taken.size() << " characters, ending \""
                                           << taken.right(40).toStdString() << "\", not " << expected.size()
                                           << " ending \"" << expected.right(40).toStdString() << "\"";
        }
    }
}

// Beside them, the lists kept in settings come back with their first 79 characters, as their
// layout allows for: a print layout's values and a level sensor's fields.
TEST_F(PathSettings, ListsKeptInSettingsStillComeBackCutAt79)
{
    const QString longList = QStringLiteral("Liberation Serif#12#") + QString(100, QLatin1Char('#'));
    set("Quorvel", "PPrintConfig_1", longList);
    EXPECT_EQ(ReadLayoutValues(QStringLiteral("P"))[0], longList.left(79));

    // the third field is the sensor's caption: cut at 79 with the rest of the value
    set("Quorvel", "LevelSensors", QStringLiteral("1"));
    set("Quorvel", "LevelSensor1", QStringLiteral("1,2,") + QString(100, QLatin1Char('T')) + QStringLiteral(",4,5,6,7"));
    const std::vector<LevelSensorRow> rows = LevelSensorRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].caption, QString(75, QLatin1Char('T')));
}
