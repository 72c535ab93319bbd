#include "link/link_state.h"

#include "link/frmSend.h"
#include "link/station_port.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace Link {

bool Encryption = false;
qint32 WaitForResponse = 1000;
qint32 WaitForLongResponse = 20000;
qint16 CommAttempts = 5;
qint16 ConnectionMode = 0;
qint16 MaintenanceOnlineTimeout = 900;
qint16 AutoFuelOnlineTimeout = 900;

bool AwaitingReply = false;
bool AbortRequested = false;
bool CommBusy = false;

qint32 ModemCommandWait = 1000;
qint32 ReadyCheckTimeout = 500;

QTimer& ReplyTimer()
{
    // owned by the application so that it goes before the event dispatcher does
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [] {
            AwaitingReply = false;
            ReplyTimer().stop();
        });
    }
    return *timer;
}

void StopReplyTimer()
{
    ReplyTimer().stop();
    ReplyTimer().setInterval(0);
}

void RequestAbort()
{
    AbortRequested = true;
    emit LinkEvents::instance().abortRequested();
}

LinkEvents& LinkEvents::instance()
{
    static QPointer<LinkEvents> events;
    if (!events)
        events = new LinkEvents();
    if (!events->parent() && QCoreApplication::instance())
        events->setParent(QCoreApplication::instance());
    return *events;
}

} // namespace Link

WaitEnd TimedWait(qint32 ms, const std::function<bool()>& condition, bool watchAbort,
                  StationPort* port)
{
    QTimer& timer = Link::ReplyTimer();
    timer.stop();
    timer.setInterval(ms);
    timer.start();
    Link::AwaitingReply = true;

    QEventLoop loop;
    std::optional<WaitEnd> end;
    auto check = [&] {
        if (end)
            return;
        if (watchAbort && Link::AbortRequested)
            end = WaitEnd::Aborted;
        else if (condition && condition())
            end = WaitEnd::Met;
        else if (!Link::AwaitingReply)
            end = WaitEnd::TimedOut;
        if (end)
            loop.quit();
    };
    QCoreApplication::processEvents();
    check();
    if (end)
        return *end;

    // The reply timer's own tick handler was connected first, so it has cleared
    // AwaitingReply by the time this check runs.
    QObject::connect(&timer, &QTimer::timeout, &loop, check);
    QObject::connect(&Link::LinkEvents::instance(), &Link::LinkEvents::abortRequested, &loop, check);
    if (port) {
        QObject::connect(port, &StationPort::readyRead, &loop, check);
        QObject::connect(port, &StationPort::bytesWritten, &loop, check);
        QObject::connect(port, &StationPort::lineChanged, &loop, check);
    }
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    poll.start();
    loop.exec();
    return *end;
}

void Pause(qint32 ms)
{
    QCoreApplication::processEvents();
    TimedWait(ms, {}, false);
    Link::StopReplyTimer();
}

bool BeginCommOperation()
{
    if (Link::CommBusy) {
        if (!Prompt::askYesNo(QStringLiteral("Abbrechen?"))) {
            Link::Monitor().hide();
            Link::CommBusy = false;
        }
        return false;
    }
    Link::CommBusy = true;
    return true;
}

void EndCommOperation()
{
    Link::CommBusy = false;
}
