/*
 * Checks the helpers that windows share: replacing fonts, sizing boxes to their fields, shaping a
 * logo and choosing folders. Most checks work on real widgets and read back what Qt made of them,
 * such as a resolved font, a laid-out width or a mask. The folder dialog blocks its caller, so
 * those tests queue a timer beforehand, which acts as the user once the dialog is up. Start
 * folders depend on the installation's INI file, for which a scratch one is used.
 */
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "support/ScratchIni.h"
#include "support/TempDir.h"
#include "support/VisibleText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Sets nothing but the family; size and weight stay those the widget inherits.
QWidget* withFont(QWidget* w, const QString& family)
{
    QFont f;
    f.setFamily(family);
    w->setFont(f);
    return w;
}

} // namespace

TEST(GlobalFont, OnlyMsSansSerifIsReplaced)
{
    // The font name is a global shared by all windows, so it is put back at the end of the test.
    const QString previous = Shell::GlobalFontName;
    Shell::GlobalFontName = "Liberation Sans";
    QWidget window;
    auto* old = withFont(new QLabel("a", &window), "MS Sans Serif");
    auto* other = withFont(new QLabel("b", &window), "Arial");
    // The old name is compared with its case, so this spelling counts as another font and stays.
    auto* cased = withFont(new QPushButton("c", &window), "ms sans serif");
    // Has no font of its own and can only change by way of the window, which therefore has to take
    // the global font itself.
    auto* inherited = new QLabel("d", &window);
    auto* grid = new QTableWidget(3, 3, &window);
    withFont(grid, "MS Sans Serif");
    withFont(grid->horizontalHeader(), "Times New Roman");
    QFont boldOld("MS Sans Serif", 12);
    boldOld.setBold(true);
    auto* bold = new QPushButton("e", &window);
    bold->setFont(boldOld);

    ApplyGlobalFont(&window);
    EXPECT_EQ(window.font().family(), "Liberation Sans");
    EXPECT_EQ(old->font().family(), "Liberation Sans");
    EXPECT_EQ(other->font().family(), "Arial");
    EXPECT_EQ(cased->font().family(), "ms sans serif");
    EXPECT_EQ(inherited->font().family(), "Liberation Sans");
    EXPECT_EQ(grid->font().family(), "Liberation Sans");
    // The header is a child of the grid but has a font of its own, which the change of the grid's
    // font may not override.
    EXPECT_EQ(grid->horizontalHeader()->font().family(), "Times New Roman");
    EXPECT_EQ(bold->font().family(), "Liberation Sans");
    // Only the family is exchanged: weight and size come through, 12 points and bold as before.
    EXPECT_TRUE(bold->font().bold());
    EXPECT_EQ(bold->font().pointSize(), 12);
    Shell::GlobalFontName = previous;
}

TEST(GlobalFont, DefaultFontIsDrawnWithItsMetricTwin)
{
    // the default global font and the forms' font are not on this system; without a twin the
    // captions would come out in a wider face than the buttons were sized for
    InstallFontSubstitutes();
    // QFontInfo names the font that is really drawn, whereas QFont would just return the name
    // asked for.
    for (const char* windowsFont : {"Microsoft Sans Serif", "MS Sans Serif"})
        EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(windowsFont))).family(), "Liberation Sans") << windowsFont;
}

// A box of a record's field reads a text of the usual length whole, also once its window's
// font has grown; a longer text scrolls, and a short field's box keeps the width Qt gives it.
TEST(FieldBox, ReadsTheUsualLengthOfItsFieldWhole)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The usual text has 24 characters. The fields of 30 and 128 are longer and get room for it,
    // the one of 12 is shorter and keeps Qt's width.
    QLineEdit* name = MakeNamedBox(&window, "txtName", 30);
    QLineEdit* note = MakeNamedBox(&window, "txtNotiz", 128);
    QLineEdit* date = MakeNamedBox(&window, "txtDatum", 12);
    // Measured before FitBoxToItsField, for the comparison at the end.
    const int qtsWidth = date->sizeHint().width();
    for (QLineEdit* box : {name, note, date}) {
        FitBoxToItsField(box);
        layout->addWidget(box, 0, Qt::AlignLeft);   // as wide as the box asks, no wider
    }
    const QString usual = QStringLiteral("Tankdienst Ahornstedt KG");
    ASSERT_EQ(usual.size(), kUsualFieldCharacters);
    name->setText(usual);
    note->setText(usual);
    window.show();
    // The second size shows that the width follows the font and is not fixed once when the box is
    // fitted.
    for (const int points : {9, 16}) {
        SCOPED_TRACE(points);
        QFont font = window.font();
        font.setPointSize(points);
        window.setFont(font);
        // Lays the boxes out at once, as no event loop runs here to do it.
        layout->activate();
        EXPECT_EQ(HiddenTextWidth(*name), 0);
        EXPECT_EQ(HiddenTextWidth(*note), 0);
        // Five characters more than usual have to be partly hidden: the box does not grow to the
        // 128 characters of its field.
        note->setText(usual + QStringLiteral(" Nord"));
        EXPECT_GT(HiddenTextWidth(*note), 0);
        note->setText(usual);
    }
    // Back to the default font, as qtsWidth was measured with it.
    window.setFont(QFont());
    layout->activate();
    EXPECT_EQ(date->width(), qtsWidth);
}

TEST(PictureRegion, OutlineWithoutBackground)
{
    QImage all(6, 4, QImage::Format_RGB32);
    all.fill(Qt::white);
    // A picture of background alone gives an empty region, not its full rectangle.
    EXPECT_TRUE(CreateRegionFromPicture(all).isEmpty());

    // top-left pixel white, everything else black: each row one run, together the picture less one pixel
    QImage frame(6, 4, QImage::Format_RGB32);
    frame.fill(Qt::black);
    frame.setPixel(0, 0, qRgb(255, 255, 255));
    const QRegion r = CreateRegionFromPicture(frame);
    // 6 x 4 pixels less the corner leaves 23. The black runs reach the right edge, so a run also
    // has to be closed where the row ends.
    EXPECT_EQ(r, QRegion(0, 0, 6, 4) - QRegion(0, 0, 1, 1));

    // two runs in a row with a gap of background
    QImage gaps(5, 1, QImage::Format_RGB32);
    gaps.fill(Qt::white);
    gaps.setPixel(1, 0, qRgb(0, 0, 0));
    gaps.setPixel(3, 0, qRgb(0, 0, 0));
    gaps.setPixel(4, 0, qRgb(0, 0, 0));
    // Pixel 1 is a run of one; pixels 3 and 4 join to a run of two starting at 3.
    EXPECT_EQ(CreateRegionFromPicture(gaps), QRegion(1, 0, 1, 1) + QRegion(3, 0, 2, 1));
}

TEST(PictureRegion, ShapedPictureBoxShowsOnlyTheLogo)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(2, 2, qRgb(255, 0, 0));
    QLabel box;
    box.setFrameShape(QFrame::Box);
    box.setPixmap(QPixmap::fromImage(image));
    ShapePictureBox(&box);
    // A frame would push the picture inwards, and the mask, which uses the picture's own
    // coordinates, would no longer fit it.
    EXPECT_EQ(box.frameShape(), QFrame::NoFrame);
    EXPECT_EQ(box.mask(), QRegion(2, 2, 1, 1));
}

TEST(BrowseForFolder, CancelGivesEmptyText)
{
    // The timer can only fire once the dialog runs its own event loop, so it finds the dialog open
    // although it is set before the call.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_EQ(BrowseForFolder(nullptr, "Sicherungsverzeichnis", QDir::tempPath()), "");
}

TEST(BrowseForFolder, StatusLineNamesTheFolderUnderTheCursorAndTheChoiceComesBack)
{
    TempDir dir;
    const QString backup = dir.file("Sicherung");
    ASSERT_TRUE(QDir().mkpath(backup));
    QStringList statusTexts;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* status = dialog->findChild<QLabel*>("lblStatus");
        ASSERT_NE(status, nullptr);
        // The signal is sent by hand in place of a user moving through the list.
        emit dialog->currentChanged(backup);
        statusTexts << status->text();
        emit dialog->currentChanged(QString()); // the computer's top level: no folder of its own
        statusTexts << status->text();
        // With no entry selected, the folder the dialog stands in is the choice.
        dialog->setDirectory(backup);
        // QFileDialog hides accept as protected; through QDialog it can be called.
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(BrowseForFolder(nullptr, "Sicherungsverzeichnis", dir.path()), backup);
    ASSERT_EQ(statusTexts.size(), 2);
    EXPECT_TRUE(statusTexts[0].startsWith("Auswahl: ")) << statusTexts[0].toStdString();
    EXPECT_TRUE(statusTexts[0].endsWith("Sicherung")) << statusTexts[0].toStdString();
    EXPECT_EQ(statusTexts[1], "");
}

TEST(BrowseForFolder, StatusTextIsShortenedToItsLine)
{
    TempDir dir;
    // Two folder names of 40 characters make the path far too long for the 200 pixels below.
    const QString deep = dir.file(QString(40, 'a') + "/" + QString(40, 'b') + "/Ziel");
    ASSERT_TRUE(QDir().mkpath(deep));
    QFile plain(dir.file("datei.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QFontMetrics metrics(QApplication::font());

    EXPECT_EQ(FolderStatusText(dir.path(), metrics, 10000), "Auswahl: " + dir.path());
    const QString shortened = FolderStatusText(deep, metrics, 200);
    EXPECT_TRUE(shortened.startsWith("Auswahl: "));
    // U+2026 is the ellipsis that takes the place of the part left out.
    EXPECT_TRUE(shortened.contains(QChar(0x2026))) << shortened.toStdString();
    // The limit covers the whole line, the word in front of the path included.
    EXPECT_LE(metrics.horizontalAdvance(shortened), 200);
    // A missing folder and a plain file both give an empty line, as neither can be chosen.
    EXPECT_EQ(FolderStatusText(dir.file("fehlt"), metrics, 10000), "");
    EXPECT_EQ(FolderStatusText(dir.file("datei.txt"), metrics, 10000), "");
}

// A file dialog without a folder of its own starts in the installation's folder (where the
// stored "C:\Programme\Quorvel\" lands: beside the INI file), never in the working folder.
TEST(FileDialogStart, TheInstallationFolderUnlessThePresetsFolderExists)
{
    ScratchIni ini;
    const QString installation = QFileInfo(ini.path()).absolutePath();
    // Compares resolved paths, because the same folder can be reached through a link or a
    // different spelling.
    const auto same = [](const QString& a, const QString& b) {
        return QDir(a).canonicalPath() == QDir(b).canonicalPath();
    };
    EXPECT_TRUE(same(FileDialogStart(), installation)) << FileDialogStart().toStdString();
    // Neither the file nor its folder exists, so the installation's folder takes over. What does
    // exist, a folder or a file, comes back unchanged in the next two checks.
    EXPECT_TRUE(same(FileDialogStart("/keiner/da/vorlage.rtf"), installation));
    EXPECT_EQ(FileDialogStart(QDir::tempPath()), QDir::tempPath());
    EXPECT_EQ(FileDialogStart(ini.path()), ini.path());

    QString started;
    // Notes the folder the dialog opened in and then cancels it, so that the blocked call below
    // returns.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        started = dialog->directory().absolutePath();
        dialog->reject();
    });
    BrowseForFolder(nullptr, "Sicherungsverzeichnis", QString());
    EXPECT_TRUE(same(started, installation)) << started.toStdString();
}
