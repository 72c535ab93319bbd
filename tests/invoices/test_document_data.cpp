#include "invoices/document_data.h"
#include "platform/Cp1252.h"
#include "support/FileBytes.h"
#include "support/KeptFiles.h"
#include "support/PlantedNames.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <gtest/gtest.h>
#include <limits>

using namespace Invoices;

namespace {

QByteArray Bytes(const DocumentDataText& text)
{
    return text.bytes();
}

TEST(DocumentDataFile, TwoAddressesGroupedBySorte)
{
    DocumentDataText text({true, false, "Sorte", "01.03.2024", "31.03.2024"});
    text.AddAddress("12");
    text.AddFuelling("5023");
    text.AddFuelling("5031");
    text.AddAddress("17");
    text.AddFuelling("4990");
    EXPECT_EQ(Bytes(text), QByteArray("10000000Sorte\r\n01.03.2024\r\n31.03.2024\r\nA12\r\nF5023\r\nF5031\r\nA17\r\nF4990\r\n"));
}

TEST(DocumentDataFile, HeaderVariants)
{
    struct Case {
        DocumentHeader header;
        QByteArray bytes;
    };
    const Case cases[] = {
        // no address: the three header lines only
        {{false, false, "Datum", "01.03.2024", "31.03.2024"}, "00000000Datum\r\n01.03.2024\r\n31.03.2024\r\n"},
        // no grouping entry chosen: eight characters
        {{true, false, "", "", ""}, "10000000\r\n\r\n\r\n"},
        {{false, true, "Sorte", "", "31.03.2024"}, "01000000Sorte\r\n\r\n31.03.2024\r\n"},
        // the ANSI code page
        {{false, false, "Straße", "", ""}, QByteArray("00000000Stra\xDF" "e\r\n\r\n\r\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bytes(DocumentDataText(c.header)), c.bytes);

    // an address without fuellings, and numbers that are missing
    DocumentDataText text({false, false, "Sorte", "", ""});
    text.AddAddress("3");
    text.AddAddress("");
    text.AddFuelling("");
    EXPECT_EQ(Bytes(text), QByteArray("00000000Sorte\r\n\r\n\r\nA3\r\nA-1\r\nF-1\r\n"));
}

class DocumentDataRead : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes)
    {
        const QString path = dir.path() + "/Docdata.dat";
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    TempDir dir;
};

TEST_F(DocumentDataRead, HeaderPeriodLinesAndNumbers)
{
    const QString path = write("10000000Sorte\r\n01.03.2024\r\n31.03.2024\r\nA12\r\nF5023\r\n\r\nF5031\r\n\r\nA17\r\nX9\r\nF4990\r\nA-1\r\n");
    const DocumentData d = ReadDocumentData(path, 7);
    ASSERT_TRUE(d.read) << d.error.toStdString();
    EXPECT_TRUE(d.groupingOn);
    EXPECT_FALSE(d.sumsOnly);
    EXPECT_EQ(d.groupField, "Sorte");
    EXPECT_EQ(d.datumVonText, "01.03.2024");
    EXPECT_EQ(d.datumBisText, "31.03.2024");
    // blank lines skipped; a foreign line stays in the list and ends the fuellings before it
    EXPECT_EQ(d.documentLines, QStringList({"A12", "F5023", "F5031", "A17", "X9", "F4990", "A-1"}));
    EXPECT_EQ(d.recCount, 3);
    EXPECT_EQ(d.invoiceNumbers, QStringList({"00000008", "00000009", "00000010"}));
    EXPECT_EQ(d.actualNr, 10);
}

TEST_F(DocumentDataRead, ShortHeadersAndNoNumbers)
{
    struct Case {
        QByteArray bytes;
        qint32 last;
        bool grouping, sums;
        QString field;
        QStringList numbers;
        qint32 actual;
    };
    const Case cases[] = {
        {"11000000\r\n\r\n\r\n", 0, false, false, "", {}, 0},
        {"01000000Sorte\r\n\r\n\r\nA1\r\n", 0, false, true, "Sorte", {"00000001"}, 1},
        {"00000000Sorte\r\nA1\r\n", 4, false, false, "Sorte", {}, 4},
        {"00000000Sorte\r\n\r\n\r\nA1\r\nA2\r\n", -1, false, false, "Sorte", {"---", "---"}, -1},
        {"00000000Sorte\r\n\r\n\r\nA1\r\n", 123456789, false, false, "Sorte", {"123456790"}, 123456790},
        // the last number there is: no wrap into negative numbers
        {"00000000S\r\n\r\n\r\nA1\r\nA2\r\n", std::numeric_limits<qint32>::max() - 1, false, false, "S",
         {"2147483647", "---"}, std::numeric_limits<qint32>::max()},
        // lines ended by LF alone, the last without an end
        {"10000000KM\n01.03.2024\n\nA5\nF6", 0, true, false, "KM", {"00000001"}, 1},
    };
    for (const Case& c : cases) {
        const DocumentData d = ReadDocumentData(write(c.bytes), c.last);
        ASSERT_TRUE(d.read);
        EXPECT_EQ(d.groupingOn, c.grouping) << c.bytes.constData();
        EXPECT_EQ(d.sumsOnly, c.sums) << c.bytes.constData();
        EXPECT_EQ(d.groupField, c.field) << c.bytes.constData();
        EXPECT_EQ(d.invoiceNumbers, c.numbers) << c.bytes.constData();
        EXPECT_EQ(d.recCount, int(c.numbers.size()));
        EXPECT_EQ(d.actualNr, c.actual) << c.bytes.constData();
    }
}

TEST_F(DocumentDataRead, AMissingFileIsReported)
{
    const DocumentData d = ReadDocumentData(dir.path() + "/fehlt.dat", 3);
    EXPECT_FALSE(d.read);
    EXPECT_TRUE(d.error.startsWith("Fehler beim Lesen der Dokumentdaten. Code: ")) << d.error.toStdString();
    EXPECT_EQ(d.recCount, 0);
    EXPECT_EQ(d.actualNr, 3);
}

TEST_F(DocumentDataRead, AFailedWriteKeepsTheOldFile)
{
    const QString path = write("00000000\r\n\r\n\r\nA1\r\n");
    int calls = 0;
    const DocumentFileWriter previous = SetDocumentFileWriter([&](QIODevice& file, const QByteArray& data) {
        ++calls;
        file.write(data.left(5));   // the disk fills up after five bytes
        return false;
    });
    const QString failure = WriteDocumentDataFile(path, "10000000Sorte\r\n\r\n\r\nA2\r\n");
    SetDocumentFileWriter(previous);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(failure.startsWith("Fehler beim Erzeugen der Dokumentdaten. Code: ")) << failure.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("00000000\r\n\r\n\r\nA1\r\n"));

    EXPECT_EQ(WriteDocumentDataFile(path, "00000000\r\n\r\n\r\n"), "");
    EXPECT_EQ(ReadDocumentData(path, 0).documentLines, QStringList());
    // a folder that does not exist
    EXPECT_TRUE(WriteDocumentDataFile(dir.path() + "/fehlt/Docdata.dat", "x").startsWith("Fehler beim Erzeugen"));
}

// The hand-over file's name planted by another user of the installation: its writing
// replaces the name itself (the file a link or a hard link led to is left alone), and only a
// folder under the name is refused.
TEST_F(DocumentDataRead, AWriteReplacesWhatWasPlantedUnderTheName)
{
    const QString path = dir.path() + "/Docdata.dat";
    const QByteArray bytes = "10000000Sorte\r\n\r\n\r\nA2\r\n";
    for (const PlantedKind& kind : PlantedKinds()) {
        SCOPED_TRACE(kind.what);
        const PlantedName planted(path, kind.kind, dir.path() + "/privat/schluessel");
        const QString failure = WriteDocumentDataFile(path, bytes);
        if (kind.kind == PlantedKind::Folder) {
            EXPECT_EQ(failure, "Fehler beim Erzeugen der Dokumentdaten. Code: Ungültiger Dateiname");
            planted.expectUntouched();
        } else {
            EXPECT_EQ(failure, "");
            planted.expectPrivateUntouched();
            ExpectOwnFileWith(path, bytes);
        }
    }
}

TEST_F(DocumentDataRead, APlantedFileIsNotRead)
{
    const QString path = dir.path() + "/Docdata.dat";
    ExpectEveryPlantedRefused(
        path, dir.path() + "/privat/schluessel",
        [&] {
            const DocumentData d = ReadDocumentData(path, 3);
            return d.read ? QStringLiteral("gelesen") : d.error;
        },
        [&](const QString& reason) { return QStringLiteral("Fehler beim Lesen der Dokumentdaten. Code: '%1': %2").arg(path, reason); });
}

TEST(DocumentNumbers, EightDigitsAtLeast)
{
    EXPECT_EQ(InvoiceNumberText(0), "00000000");
    EXPECT_EQ(InvoiceNumberText(42), "00000042");
    EXPECT_EQ(InvoiceNumberText(123456789), "123456789");
    EXPECT_EQ(InvoiceNumberText(-1), "---");
}

} // namespace

// The hand-over file another clerk's invoice run left, which this clerk may neither read nor
// write (as an earlier program made it for its clerk alone, in a folder this clerk may not
// write): the box names the file and its owner after its own words. A file of his own says no
// more than before.
TEST(DocumentDataOfAnotherClerk, TheBoxNamesTheFileAndItsOwner)
{
    AnotherClerksFile clerks;
    if (!clerks.skipReason().isEmpty())
        GTEST_SKIP() << clerks.skipReason().toStdString();
    const QString folder = clerks.folder() + "/Depot";
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + "/Docdata.dat";
    PutFile(path, "00000000\r\n\r\n\r\nA1\r\n");
    setLook(path, 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const QString denied = QStringLiteral("Zugriff auf Dokumentdatei verweigert, möglicherweise von anderem Programm verwendet");
    const auto tries = [&] {
        return ReadDocumentData(path, 3).error + QLatin1Char('|') + WriteDocumentDataFile(path, "10000000Sorte\r\n\r\n\r\nA2\r\n");
    };
    const QString his = denied + QStringLiteral("\rDie Datei %1 gehört dem Benutzer %2.").arg(path, clerks.owner());
    EXPECT_EQ(clerks.write(path, tries), his + '|' + his);
    EXPECT_EQ(clerks.write(path, tries, false), denied + '|' + denied);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    setLook(path, 0600);
    EXPECT_EQ(FileBytes(path), "00000000\r\n\r\n\r\nA1\r\n");
}
