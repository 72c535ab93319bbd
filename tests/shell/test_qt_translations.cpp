/*
 * Checks that Qt's own file dialog, folder dialog and standard buttons show German captions once
 * the translations are installed.
 */
#include "support/GermanQtTexts.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
// A label that is not found gives "(fehlt)", so the comparison fails with a readable text instead
// of a null pointer being followed.
QString LabelText(const QWidget& dialog, const char* name)
{
    const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("(fehlt)");
}
} // namespace

// Qt's own dialogs speak German: the file dialog of "Systemdatei", the folder dialog of
// "Neuer Ort", and the standard buttons of every dialog.
TEST(QtTranslations, StandardDialogsSpeakGerman)
{
    // Must come before the dialogs, which take their captions while they are built, and must live
    // until the test ends.
    const GermanQtTexts german;
    ASSERT_TRUE(german.installed()) << "Qt's German translations are not installed";

    QFileDialog files(nullptr, QStringLiteral("Systemdatei"));
    // The system's native dialog would have no Qt child widgets to look up.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setFileMode(QFileDialog::ExistingFile);
    EXPECT_EQ(LabelText(files, "lookInLabel"), "Suchen in:");
    EXPECT_EQ(LabelText(files, "fileNameLabel"), "Datei&name:");
    auto* buttons = files.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), "&Öffnen");
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "Abbrechen");

    QFileDialog folder(nullptr, QStringLiteral("Neuer Ort für Sicherungsdateien"));
    folder.setOption(QFileDialog::DontUseNativeDialog);
    // Directory mode changes the captions of the same widgets: the name label becomes
    // "Verzeichnis:" and the Open button "&Auswählen".
    folder.setFileMode(QFileDialog::Directory);
    EXPECT_EQ(LabelText(folder, "fileNameLabel"), "Verzeichnis:");
    EXPECT_EQ(folder.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->text(), "&Auswählen");

    // A button that is not requested here would be returned as null below.
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Abbrechen");
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), "&Ja");
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), "&Nein");
}
