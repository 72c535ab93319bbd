#include "shell/AppInfo.h"
#include "shell/frmStart.h"
#include "shell/startup.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::kProductName);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    frmStart window;
    // The routines of the database and the station link are plugged into window.Steps and
    // window.Hooks here as they join the program.
    RunStartup(window, QApplication::arguments().mid(1), QApplication::applicationDirPath());
    window.show();
    return app.exec();
}
