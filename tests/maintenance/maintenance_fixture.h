#pragma once
#include "link/link_monitor.h"
#include "link/link_state.h"
#include "link/station_frame.h"
#include "link/station_links.h"
#include "link/station_port.h"
#include "maintenance/frmWartung.h"
#include "maintenance/maintenance_state.h"
#include "platform/IniFile.h"
#include "shell/caches.h"
#include "shell/frmStart.h"
#include "shell/shell_state.h"
#include "support/ScriptedPrompt.h"
#include "support/StationSimulator.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

// A transfer monitor that keeps whether it is shown and where.
// what a station command says when the station is not locked for it
inline const QString kNotLocked =
    QStringLiteral("Die Station ist nicht gesperrt oder derzeit in Verwendung, Funktion nicht möglich");

class PlacedMonitor : public LinkMonitor {
public:
    void Append(const QString& text) override { content += text; }
    void Clear() override { content.clear(); }
    void ShowBelowMainWindow() override { visible = true; }
    void ShowAt(const QPoint& topLeft) override
    {
        visible = true;
        shownAt = topLeft;
        ++shown;
    }
    void Hide() override { visible = false; }

    QString content;
    bool visible = false;
    QPoint shownAt;
    int shown = 0;
};

// Two simulated stations on ptys in a fresh database: station 1 "Hof Nord" (AAA001) on port
// 1 and station 2 "Hof Süd" (BBB002) on port 2, both active, pump A of station 1 on tank 1.
// The maintenance window is made with open(), over a main window of its own.
class MaintenanceTest : public ::testing::Test, protected TestDatabase {
protected:
    void SetUp() override
    {
        openMainDatabase(dir.path());
        Link::Encryption = false;
        Link::WaitForResponse = 200;
        Link::WaitForLongResponse = 400;
        Link::CommAttempts = 2;
        Link::AbortRequested = false;
        Link::CommBusy = false;
        Link::MaintenanceOnlineTimeout = 900;
        setMode(0);
        savedMonitor_ = Link::TransferMonitor;
        Link::TransferMonitor = &monitor;
        Maintenance::WartungStationIndex = 0;
        Shell::LoggedInUser = QStringLiteral("ORBA");
        sims[0].terminal().systemId = QStringLiteral("AAA001");
        sims[1].terminal().systemId = QStringLiteral("BBB002");
        addGrade(1, QStringLiteral("Diesel"));
        addTank(1, QStringLiteral("Tank 1"), 1, 100000);
        addStation(1, QStringLiteral("Hof Nord"), QStringLiteral("Nord"),
                   {{"SystemID", "AAA001"}, {"Aktiv", -1}, {"Schnittstelle", "F,1,9600,n,8,2"}, {"LagerA", 1}});
        addStation(2, QStringLiteral("Hof Süd"), QStringLiteral("Sued"),
                   {{"SystemID", "BBB002"}, {"Aktiv", -1}, {"Schnittstelle", "F,2,9600,n,8,2"}});
        for (int i = 0; i < 2; ++i)
            IniFile::writeString(QStringLiteral("Ports"), QStringLiteral("Com%1").arg(i + 1), sims[i].devicePath(),
                                 Shell::IniFilePath);
    }
    void TearDown() override
    {
        window.reset();
        UnloadLinkControls();
        Link::TransferMonitor = savedMonitor_;
        Link::CommBusy = false;
        Link::AbortRequested = false;
        setMode(0);
        Shell::LoggedInUser.clear();
        Shell::ActiveOperationMode.clear();
        Maintenance::WartungStationIndex = 0;
        closeMainDatabase();
    }
    static void setMode(short mode)
    {
        Shell::LinkSetup.ConnectionMode = mode;
    }
    // The links as the start-up leaves them: built, and in connection mode 0 open.
    void buildLinks()
    {
        LoadStations(Shell::MainDatabase);
        std::vector<StationRow> rows;
        for (const StationTableEntry& st : Shell::StationTable)
            rows.push_back({st.Nr, st.SystemID, st.Schnittstelle, st.Modem, st.Aktiv});
        BuildInterfaceList(rows, true);
        if (Shell::LinkSetup.ConnectionMode == 0)
            OpenAllConnections(nullptr);
    }
    // The window as its button opens it (not shown, no activation yet).
    frmWartung& open()
    {
        buildLinks();
        window = std::make_unique<frmWartung>(&start);
        return *window;
    }
    void choose(int listPosition)
    {
        window->lstSysteme->setCurrentIndex(listPosition);
        window->lstSysteme_Click();
    }
    // The commands a station received: letters and data, without address and checksum.
    QStringList received(int station) const
    {
        QStringList letters;
        for (const QString& c : sims[station].commands())
            letters << c.mid(7).chopped(2);
        return letters;
    }
    // The frame of a command as the station must receive it.
    QString frame(int station, const QString& letters, const QString& lineEnd = QStringLiteral("\n\r"))
    {
        return AppendChecksum(QLatin1Char('%') + sims[station].terminal().systemId + letters) + lineEnd;
    }
    bool linkOpen(int station) const
    {
        const StationPort* port = Link::LinkPort(station + 1);
        return port && port->isOpen();
    }
    QPushButton* button(const QString& name) const { return window->button(name); }
    // Each button of the window with its caption and tool tip.
    struct ButtonTexts {
        const char* name;
        const char* caption;
        const char* tip;
    };
    void expectButtonTexts(std::initializer_list<ButtonTexts> buttons) const
    {
        for (const ButtonTexts& b : buttons) {
            SCOPED_TRACE(b.name);
            QPushButton* found = button(QString::fromLatin1(b.name));
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->text().toStdString(), b.caption);
            EXPECT_EQ(found->toolTip().toStdString(), b.tip);
        }
    }
    bool shown(const QWidget* w) const { return !w->isHidden(); }

    TempDir dir;
    StationSimulator sims[2];
    PlacedMonitor monitor;
    frmStart start;
    std::unique_ptr<frmWartung> window;

private:
    LinkMonitor* savedMonitor_ = nullptr;
};
