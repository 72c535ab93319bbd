// The guard of a running station exchange: what the user's input and close requests do while
// it is held, and when a held-back close is carried out.
#include "shell/exchange_guard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Carries out what Qt hands over once a handler has returned to the event loop: deferred
// deletes, and with them the closes the guard held back.
void returnToEventLoop()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A window with a command button whose handler runs "during the exchange" under a guard,
// another button, an abort button, and a count of closes it accepted.
class GuardedWindow : public QWidget {
public:
    explicit GuardedWindow(ExchangeGuard::Closing closing = ExchangeGuard::Closing::Defer) : closing_(closing)
    {
        auto* layout = new QVBoxLayout(this);
        command = new QPushButton(QStringLiteral("&Senden"), this);
        other = new QPushButton(QStringLiteral("&Zeit"), this);
        abort = new QPushButton(QStringLiteral("Abbrechen"), this);
        for (QPushButton* b : {command, other, abort})
            layout->addWidget(b);
        ExchangeGuard::KeepUsable(abort);
        QObject::connect(command, &QPushButton::clicked, this, [this] {
            ++commandRuns;
            const ExchangeGuard guard(this, closing_);
            if (during)
                during();
            handlerAlive = true;
        });
        QObject::connect(other, &QPushButton::clicked, this, [this] { ++otherRuns; });
        QObject::connect(abort, &QPushButton::clicked, this, [this] { ++abortRuns; });
    }

    QPushButton* command;
    QPushButton* other;
    QPushButton* abort;
    std::function<void()> during; // what happens while the exchange waits
    int commandRuns = 0;
    int otherRuns = 0;
    int abortRuns = 0;
    int closes = 0;
    bool handlerAlive = false; // the handler got past its wait with the window still there

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        event->accept();
    }

private:
    ExchangeGuard::Closing closing_;
};

} // namespace

TEST(ExchangeGuard, InputIsHeldBackButTheAbortButtonWorks)
{
    GuardedWindow w;
    w.show();
    QApplication::setActiveWindow(&w);
    w.during = [&] {
        EXPECT_TRUE(ExchangeGuard::Held());
        QTest::mouseClick(w.command, Qt::LeftButton); // the same button again
        QTest::mouseClick(w.other, Qt::LeftButton);   // another command
        QTest::keyClick(&w, Qt::Key_Z, Qt::AltModifier); // its access key
        EXPECT_FALSE(w.other->isDown());
        QTest::keyClick(w.command, Qt::Key_Space);    // the keyboard's click
        QWheelEvent wheel(QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        EXPECT_TRUE(QApplication::sendEvent(w.other, &wheel)); // taken by the guard
        QTest::mouseClick(w.abort, Qt::LeftButton);
    };
    QTest::mouseClick(w.command, Qt::LeftButton);
    EXPECT_EQ(w.commandRuns, 1);
    EXPECT_EQ(w.otherRuns, 0);
    EXPECT_EQ(w.abortRuns, 1);
    EXPECT_FALSE(ExchangeGuard::Held());

    // afterwards everything works again
    QTest::mouseClick(w.other, Qt::LeftButton);
    EXPECT_EQ(w.otherRuns, 1);
    QTest::keyClick(&w, Qt::Key_Z, Qt::AltModifier);
    EXPECT_TRUE(w.other->isDown()); // the access key presses its button (the click follows)
}

TEST(ExchangeGuard, ACloseWaitsUntilTheHandlerHasReturned)
{
    auto* w = new GuardedWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    QPointer<GuardedWindow> alive(w);
    w->during = [&] {
        EXPECT_FALSE(w->close());
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());
    };
    QTest::mouseClick(w->command, Qt::LeftButton);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(w->handlerAlive);
    EXPECT_EQ(w->closes, 0);
    EXPECT_TRUE(w->isVisible());

    returnToEventLoop();
    EXPECT_FALSE(alive); // closed once, and deleted as its flag says
}

TEST(ExchangeGuard, ARefusedCloseIsDropped)
{
    GuardedWindow w(ExchangeGuard::Closing::Refuse);
    w.show();
    w.during = [&] { EXPECT_FALSE(w.close()); };
    QTest::mouseClick(w.command, Qt::LeftButton);
    returnToEventLoop();
    EXPECT_EQ(w.closes, 0);
    EXPECT_TRUE(w.isVisible());
    // after the exchange a close goes through
    EXPECT_TRUE(w.close());
    EXPECT_EQ(w.closes, 1);
}

TEST(ExchangeGuard, AQuestionAskedDuringTheExchangeCanBeAnswered)
{
    GuardedWindow w;
    w.show();
    int answered = 0;
    w.during = [&] {
        QDialog question(&w);
        auto* yes = new QPushButton(QStringLiteral("&Ja"), &question);
        QObject::connect(yes, &QPushButton::clicked, &question, [&] {
            ++answered;
            question.accept();
        });
        QTimer::singleShot(0, &question, [&] {
            QTest::mouseClick(w.other, Qt::LeftButton); // still held back
            QTest::mouseClick(yes, Qt::LeftButton);
        });
        question.exec();
    };
    QTest::mouseClick(w.command, Qt::LeftButton);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(w.otherRuns, 0);
}

TEST(ExchangeGuard, NestedGuardsReleaseTheInputOnlyAtTheOutermostEnd)
{
    GuardedWindow w;
    w.show();
    {
        const ExchangeGuard outer;
        {
            const ExchangeGuard inner(&w);
        }
        QTest::mouseClick(w.other, Qt::LeftButton);
        EXPECT_TRUE(ExchangeGuard::Held());
    }
    EXPECT_EQ(w.otherRuns, 0);
    QTest::mouseClick(w.other, Qt::LeftButton);
    EXPECT_EQ(w.otherRuns, 1);
}
