#include "shell/AppInfo.h"

#include <QApplication>
#include <QLocale>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::kProductName);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QMainWindow window;
    window.setWindowTitle(AppInfo::kMainCaption);
    window.resize(640, 400);
    window.show();
    return app.exec();
}
