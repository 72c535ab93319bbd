#pragma once
#include "maintenance/station_journals.h"
#include "maintenance_fixture.h"
#include "platform/Cp1252.h"
#include "build_paths.h"

#include <QDir>
#include <QFile>

// The maintenance window with a journal folder "Journale" beside the INI file, the fetch's
// clock standing at 20.01.2025 15:00 and the installation "00A".
class JournalTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        savedNow_ = Journals::Now;
        Journals::Now = [this] { return now; };
        savedInstallation_ = Shell::InstallationId;
        Shell::InstallationId = QStringLiteral("00A");
        journalDir = dir.file(QStringLiteral("Journale"));
        QDir().mkpath(journalDir);
        setIni("JrnlDirectory", "Journale");
    }
    void TearDown() override
    {
        Journals::Now = savedNow_;
        Shell::InstallationId = savedInstallation_;
        Shell::ActiveOperationMode.clear();
        MaintenanceTest::TearDown();
    }
    static void setIni(const char* key, const QString& value)
    {
        IniFile::writeString(QStringLiteral("Quorvel"), QString::fromLatin1(key), value, Shell::IniFilePath);
    }
    // The journal files of the folder with this prefix.
    QStringList journalFiles(const QString& prefix) const
    {
        return QDir(journalDir).entryList({prefix + QLatin1Char('*')}, QDir::Files, QDir::Name);
    }
    QByteArray fileBytes(const QString& name) const
    {
        QFile file(QDir(journalDir).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // A golden file with "<PATH>" standing for the file's own path.
    static QByteArray golden(const QString& name, const QString& path = QString())
    {
        QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/maintenance/golden/") + name);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<no golden file ") + name.toUtf8() + '>';
        QByteArray bytes = file.readAll();
        return bytes.replace("<PATH>", Cp1252::encode(path));
    }
    // Runs a click that the user stops when station 1 receives the n-th command beginning
    // with prefix: that command stays unanswered, so the stop is what ends the exchange.
    // The link reports "Abgebrochen".
    void stoppedAt(const QString& prefix, int n, const std::function<void()>& click)
    {
        int seen = 0;
        sims[0].onCommand = [&](const QString& c) {
            if (c.mid(7).startsWith(prefix) && ++seen == n) {
                window->btnAbbrechen_Click();
                sims[0].queueFaultOn(prefix, SimFault::NoReply, 5);
            }
        };
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Abgebrochen"));
        click();
        sims[0].onCommand = nullptr;
        sims[0].clearFaults();
        EXPECT_GE(seen, n) << "the fetch never got that far";
    }
    QString journalPath(const QString& name) const { return QDir(journalDir).filePath(name); }

    // A standard entry: 64 characters, the staff and vehicle ID8 at 9 and 17.
    static QString stdEntry(int i, const QString& staff, const QString& vehicle)
    {
        return QStringLiteral("5A1B2C3%1").arg(i) + staff + vehicle + QStringLiteral("00 ") + QString::number(i)
               + QStringLiteral("0000000100000002") + QStringLiteral("0001E240") + QStringLiteral("00001388")
               + QStringLiteral("05DC");
    }
    // An entry in mode "ATM": the vehicle ID8 at 9, filled up to 64 characters.
    static QString atmEntry(int i, const QString& vehicle)
    {
        return QStringLiteral("5A1B2C3%1").arg(i) + vehicle + QStringLiteral("00 2") + QStringLiteral("00000003")
               + QStringLiteral("00001388") + QStringLiteral("05DC") + QString(24, QLatin1Char('0'));
    }
    void addStdEntries(int count, const QString& staff = QStringLiteral("0000100A"),
                       const QString& vehicle = QStringLiteral("0000200A"))
    {
        for (int i = 1; i <= count; ++i)
            sims[0].terminal().journals.tdsEntries.push_back(
                {staff, vehicle, QDate(2025, 1, 10 + i), stdEntry(i, staff, vehicle)});
    }

    QDateTime now{QDate(2025, 1, 20), QTime(15, 0)};
    QString journalDir;

private:
    std::function<QDateTime()> savedNow_;
    QString savedInstallation_;
};
