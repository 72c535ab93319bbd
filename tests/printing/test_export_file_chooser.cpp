// The file dialog of the exports: where it starts, and the detail view of Qt's own dialog in
// German with room for its texts.
#include "export_fixture.h"
#include "printing/ExportDialog.h"
#include "shell/ini_access.h"
#include "support/GermanQtTexts.h"
#include "support/ModalCloser.h"
#include "support/Screenshot.h"

#include <QAbstractProxyModel>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>

namespace {

class ExportFileChooser : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        // the data folder is not the INI file's: a relative export name lies beside the INI
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("daten")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("anderswo")));
        data = QDir(dir.path()).filePath(QStringLiteral("daten"));
        WriteIniValue(QStringLiteral("Quorvel"), QStringLiteral("RootDirectory"), data + QLatin1Char('/'));
        // Qt's dialog keeps its column widths in the user's settings: a fresh place, so that
        // no earlier dialog's widths stand in for the ones given here
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    }
    void TearDown() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        ExportFixture::TearDown();
    }
    static QString canonical(const QString& folder) { return QDir(folder).canonicalPath(); }
    // The dialog as "Datei" opens it with the preset; cancelled at once after the check.
    static void chooseWith(const QString& preset, const std::function<void(QFileDialog&)>& check)
    {
        bool checked = false;
        ModalCloser closer([&](QWidget& window) {
            auto* dialog = qobject_cast<QFileDialog*>(&window);
            ASSERT_NE(dialog, nullptr);
            check(*dialog);
            checked = true;
        });
        EXPECT_EQ(ChooseExportFile(nullptr, preset), std::nullopt);
        EXPECT_TRUE(checked);
    }
    QString data;
};

} // namespace

// Without a name the dialog starts in the data folder, as the program's other file dialogs
// do, never in the working folder; with one, in the folder the export would write it to.
TEST_F(ExportFileChooser, StartsWhereTheExportGoesElseInTheDataFolder)
{
    const QString other = QDir(dir.path()).filePath(QStringLiteral("anderswo"));
    const struct {
        QString preset, folder, name;
    } cases[] = {
        {QString(), data, QString()},
        {QStringLiteral("liste.csv"), dir.path(), QStringLiteral("liste.csv")},
        {other + QStringLiteral("/tanks.csv"), other, QStringLiteral("tanks.csv")},
        {QStringLiteral("/keiner/da/tanks.csv"), data, QStringLiteral("tanks.csv")},
    };
    ASSERT_NE(canonical(QDir::currentPath()), canonical(data));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset.toStdString());
        chooseWith(c.preset, [&](QFileDialog& dialog) {
            EXPECT_EQ(canonical(dialog.directory().absolutePath()), canonical(c.folder));
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), c.name);
        });
    }
}

// Qt's own dialog shows sizes and dates as the program writes them, and its type and date
// columns are wide enough for a folder's type and for a date.
TEST_F(ExportFileChooser, DetailsInGermanWithRoomForTheirTexts)
{
    // Qt's dialog in German, as the program shows it
    const GermanQtTexts german;
    ASSERT_TRUE(german.installed()) << "Qt's German translations are not installed";
    ASSERT_TRUE(QDir(data).mkpath(QStringLiteral("Archiv")));
    const QString path = QDir(data).filePath(QStringLiteral("liste.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1536, 'x'));
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2025, 2, 3), QTime(9, 7)), QFileDevice::FileModificationTime));
    }
    chooseWith(path, [&](QFileDialog& dialog) {
        auto* files = dialog.findChild<QFileSystemModel*>();
        QAbstractProxyModel* shown = dialog.proxyModel();
        auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(files && shown && details);
        const auto text = [&](const QString& of, int column) {
            return shown->mapFromSource(files->index(of, column)).data().toString();
        };
        EXPECT_EQ(text(path, 3), "03.02.2025 09:07");
        EXPECT_EQ(text(path, 1), "1,50 KiB");
        const QString folderType = text(QDir(data).filePath(QStringLiteral("Archiv")), 2);
        EXPECT_EQ(folderType, "Verzeichnis");
        EXPECT_EQ(text(QDir(data).filePath(QStringLiteral("Archiv")), 1), "");
        // a column's text is cut short unless it has the item's margins beside it
        const int margins = 2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1);
        const QFontMetrics metrics = details->fontMetrics();
        for (const auto& [column, widest] : {std::pair{2, folderType}, {2, text(path, 2)}, {3, text(path, 3)}, {1, text(path, 1)}}) {
            SCOPED_TRACE(widest.toStdString());
            EXPECT_GE(details->header()->sectionSize(column), metrics.horizontalAdvance(widest) + margins);
        }
        // and the columns stand side by side in the view, none cut off at its right edge
        int columns = 0;
        for (int column = 0; column < details->header()->count(); ++column)
            columns += details->header()->sectionSize(column);
        EXPECT_LE(columns, details->viewport()->width());
        KeepScreenshot(dialog, QStringLiteral("export-file-chooser"));
    });
}
