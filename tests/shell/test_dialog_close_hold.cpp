// A close that reaches a window while a modal dialog of one of its handlers runs: held back
// until the handler has returned, never carried out under it.
#include "shell/dialog_close_hold.h"
#include "shell/exchange_guard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A window whose button opens a dialog of its own on the handler's stack and, once it is
// answered, a second one (an export dialog and its "Datei erzeugt"); the window goes when
// closed, as the lists the main window hands over do.
class DialogWindow : public QWidget {
public:
    DialogWindow()
    {
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        command = new QPushButton(QStringLiteral("&Datei"), this);
        layout->addWidget(command);
        QObject::connect(command, &QPushButton::clicked, this, [this] {
            for (const auto& during : {first, second}) {
                QDialog dialog(this);
                dialog.setModal(true);
                QTimer::singleShot(0, &dialog, [&dialog, during] {
                    if (during)
                        during(dialog);
                    dialog.accept();
                });
                dialog.exec();
                ++answered;
            }
        });
    }

    QPushButton* command;
    std::function<void(QDialog&)> first;  // while the first dialog runs
    std::function<void(QDialog&)> second; // while the second one runs
    int answered = 0;
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        event->accept();
    }
};

// Waits in the event loop, as the program does between two inputs, until the window is gone
// (or a while has passed).
void waitForInput(QWidget* window)
{
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TEST(DialogCloseHold, ACloseBehindARunningDialogWaitsUntilTheHandlerHasReturned)
{
    const DialogCloseHold hold;
    auto* window = new DialogWindow;
    window->show();
    QPointer<DialogWindow> alive(window);
    window->first = [&](QDialog& dialog) {
        // an assistive tool's close event, and the program's close()
        QCloseEvent close;
        QApplication::sendEvent(window, &close);
        EXPECT_FALSE(close.isAccepted());
        EXPECT_FALSE(window->close());
        EXPECT_EQ(DialogCloseHold::Pending(), 1);
        EXPECT_TRUE(window->isVisible());
        // the dialog itself still closes, and so does a window it opened
        QWidget opened(&dialog, Qt::Window);
        opened.show();
        EXPECT_TRUE(opened.close());
    };
    int pendingUnderSecond = -1;
    window->second = [&](QDialog&) {
        QCoreApplication::sendPostedEvents();
        pendingUnderSecond = DialogCloseHold::Pending();
    };
    window->command->click();
    ASSERT_TRUE(alive);
    EXPECT_EQ(window->answered, 2); // the handler went on to its end with the window there
    EXPECT_EQ(pendingUnderSecond, 1);
    EXPECT_EQ(window->closes, 0);
    EXPECT_TRUE(window->isVisible());

    waitForInput(window);
    EXPECT_FALSE(alive); // closed once the handler had returned, and deleted as its flag says
    EXPECT_EQ(DialogCloseHold::Pending(), 0);
}

// A window closed its own way meanwhile is not closed a second time; without a dialog a close
// goes through at once, and the hold leaves no trace once it is gone.
TEST(DialogCloseHold, AWindowClosedMeanwhileIsLeftAloneAndNoDialogHoldsNothing)
{
    {
        const DialogCloseHold hold;
        DialogWindow window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        window.first = [&](QDialog&) { EXPECT_FALSE(window.close()); };
        window.command->click();
        window.hide();
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(window.closes, 0);
        EXPECT_EQ(DialogCloseHold::Pending(), 0);

        window.show();
        EXPECT_TRUE(window.close());
        EXPECT_EQ(window.closes, 1);
    }
    DialogWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.first = [&](QDialog&) { EXPECT_TRUE(window.close()); };
    window.command->click();
    EXPECT_EQ(window.closes, 1);
}
