#include "app/wiring.h"
#include "platform/RegionalSettings.h"
#include "shell/AppInfo.h"
#include "shell/dialog_close_hold.h"
#include "shell/frmStart.h"
#include "shell/qt_translations.h"
#include "shell/startup.h"
#include "shell/window_utils.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::kProductName);
    UseProgramRegionalSettings();
    // Qt's own dialogs in German, like the rest of the program
    InstallQtTranslations();
    // the program ends only when the main window closes, never because a list window closed
    // while the main window was hidden
    QApplication::setQuitOnLastWindowClosed(false);
    InstallFontSubstitutes();
    // a window is never closed, let alone deleted, behind a dialog that one of its handlers runs
    const DialogCloseHold closesBehindDialogs;

    frmStart window;
    WireProgram(window);
    RunStartup(window, QApplication::arguments().mid(1), QApplication::applicationDirPath());
    window.show();
    return app.exec();
}
