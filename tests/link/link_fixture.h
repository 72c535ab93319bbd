#pragma once
#include "link/link_state.h"
#include "link/station_frame.h"
#include "link/station_links.h"
#include "platform/IniFile.h"
#include "recording_progress.h"
#include "shell/shell_state.h"
#include "support/StationSimulator.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

// An INI file of its own and fresh link state for each test; short waits.
// the station every link test talks to, and a fuelling record as it sends one
inline const QString kLinkStation = QStringLiteral("ABC123");
inline const QString kRecord = QStringLiteral("+A000012C00001E2400002A1F3000111F378D4BE2D11D6");

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedIni_ = Shell::IniFilePath;
        Shell::IniFilePath = dir.file(QStringLiteral("Quorvel.INI"));
        Link::Encryption = false;
        Link::WaitForResponse = 2000;
        Link::CommAttempts = 5;
        Link::AbortRequested = false;
        Link::CommBusy = false;
        Link::ModemCommandWait = 2000;
        Link::ReadyCheckTimeout = 2000;
        savedMonitor_ = Link::TransferMonitor;
        Link::TransferMonitor = &monitor;
    }
    void TearDown() override
    {
        UnloadLinkControls();
        Link::TransferMonitor = savedMonitor_;
        Shell::IniFilePath = savedIni_;
        Link::Encryption = false;
    }
    void setIni(const QString& section, const QString& key, const QString& value)
    {
        IniFile::writeString(section, key, value, Shell::IniFilePath);
    }
    // Builds the links of the stations and points serial port i + 1 at simulator i.
    void openSimulatedStations(const std::vector<StationRow>& rows, const std::vector<StationSimulator*>& sims)
    {
        std::vector<StationRow> numbered = rows;
        for (size_t i = 0; i < rows.size(); ++i) {
            setIni(QStringLiteral("Ports"), QStringLiteral("Com%1").arg(i + 1), sims[i]->devicePath());
            numbered[i].Schnittstelle = QStringLiteral("F,%1,9600,n,8,2").arg(i + 1);
        }
        ASSERT_TRUE(BuildInterfaceList(numbered, true));
        ASSERT_TRUE(OpenAllConnections(&label));
    }
    static QString frame(const QString& id, const QString& command, const QString& lineEnd = QStringLiteral("\r\n"))
    {
        return AppendChecksum(QLatin1Char('%') + id + command) + lineEnd;
    }

    TempDir dir;
    RecordingProgress label; // the status line the link reports into
    RecordingMonitor monitor; // the transfer monitor

private:
    QString savedIni_;
    LinkMonitor* savedMonitor_ = nullptr;
};
