// A window that closes on a disk that has filled up: the invoice number it gives back does
// not reach the settings file, the file stays whole, and the user is told once.
#include "invoices/print_fixture.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedPrompt.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// the disk fills up for a child that drops to another user
class InvoiceNrOnAFullDisk : public DocumentWindowFixture {
protected:
    InvoiceNrOnAFullDisk() : DocumentWindowFixture(TempDir::For::OtherUsersToo) {}
};

TEST_F(InvoiceNrOnAFullDisk, TheClosingDocumentWindowTellsAndTheSettingsStayWhole)
{
    if (!dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    threeInvoices();
    auto w = open();
    w->InvoicesPrinted = true;
    w->ActualRechnungsNr = 44;
    QFile ini(Shell::IniFilePath);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray before = ini.readAll();
    ini.close();
    OpenFolderToAll(dir.path());
    OpenFileToAll(Shell::IniFilePath);
    // no new settings file fits any more
    const QString told = RunWithFileSizeLimit(before.size() - 1, [&] {
        ScriptedPrompt prompt;
        prompt.ok();
        w->close();
        QStringList texts;
        for (const Prompt::Request& r : prompt.shown())
            texts << r.text;
        return texts.join(QLatin1Char('|'));
    });
    EXPECT_EQ(told, "Die Einstellungen konnten nicht gespeichert werden\rDer Datenträger ist voll: "
                        + QFileInfo(Shell::IniFilePath).canonicalPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), before);
    EXPECT_EQ(storedInvoiceNr(), "41");
    w.reset();
}

} // namespace
