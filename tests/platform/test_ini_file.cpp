/*
 * Checks the INI reader and writer and the Cp1252 conversion against exact file bytes. Each INI
 * test works in its own TempDir: it puts raw bytes there with writeBytes or lets
 * IniFile::writeString make the file, then looks at the result through getString or, past the
 * reader, through readBytes. That way a mistake shared by reader and writer still shows.
 */
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    // f closes and flushes when it goes out of scope, so the bytes are on file before the caller
    // reads them.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(IniFile, ReadsIgnoringCaseAndBlanks)
{
    TempDir dir;
    const QString ini = dir.file("q.ini");
    writeBytes(ini, "[Quorvel]\r\nUserName =  hans  \r\n[FormParameters]\r\nStart=1 2 3 4 0\r\n");
    EXPECT_EQ(IniFile::getString("quorvel", "USERNAME", "x", ini), "hans");
    EXPECT_EQ(IniFile::getString("Formparameters", "start", "", ini), "1 2 3 4 0");
    // a key of another section is not found
    EXPECT_EQ(IniFile::getString("Quorvel", "Start", "def", ini), "def");
}

TEST(IniFile, MissingAndEmptyGiveDefault)
{
    TempDir dir;
    const QString ini = dir.file("q.ini");
    writeBytes(ini, "[Quorvel]\r\nDBName=\r\n");
    // A key with nothing after its equals sign counts as missing, so the default comes back, not
    // an empty string.
    EXPECT_EQ(IniFile::getString("Quorvel", "DBName", "Quorvel.MDB", ini), "Quorvel.MDB");
    EXPECT_EQ(IniFile::getString("Quorvel", "Nope", "7", ini), "7");
    EXPECT_EQ(IniFile::getString("Quorvel", "DBName", "d", dir.file("missing.ini")), "d");
}

TEST(IniFile, ReadIsCutTo79Characters)
{
    TempDir dir;
    const QString ini = dir.file("q.ini");
    const QByteArray hundred(100, 'a');
    writeBytes(ini, "[S]\r\nK=" + hundred + "\r\n");
    EXPECT_EQ(IniFile::getString("S", "K", "", ini).size(), 79);
}

TEST(IniFile, QuotedValueLosesItsQuotes)
{
    TempDir dir;
    const QString ini = dir.file("q.ini");
    writeBytes(ini, "[S]\r\nK=\"  a b \"\r\n");
    EXPECT_EQ(IniFile::getString("S", "K", "", ini), "  a b ");
}

TEST(IniFile, WriteKeepsOtherLines)
{
    TempDir dir;
    const QString ini = dir.file("q.ini");
    writeBytes(ini, "; comment\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\nz=3\r\n");
    ASSERT_TRUE(IniFile::writeString("b", "Y", "22", ini));
    ASSERT_TRUE(IniFile::writeString("A", "new", "n", ini));
    ASSERT_TRUE(IniFile::writeString("C", "c", "9", ini));
    // The replaced line takes the caller's spelling (y=2 becomes Y=22) while the header [B] keeps
    // its own; new=n goes before the blank line that ends [A], and the unknown section C is
    // appended.
    EXPECT_EQ(readBytes(ini),
              QByteArray("; comment\r\n[A]\r\nx=1\r\nnew=n\r\n\r\n[B]\r\nY=22\r\nz=3\r\n[C]\r\nc=9\r\n"));
}

TEST(IniFile, WriteCreatesTheFile)
{
    TempDir dir;
    const QString ini = dir.file("new.ini");
    ASSERT_TRUE(IniFile::writeString("Quorvel", "DBName", "x.mdb", ini));
    EXPECT_EQ(readBytes(ini), QByteArray("[Quorvel]\r\nDBName=x.mdb\r\n"));
}

TEST(IniFile, UmlautsAreCp1252)
{
    TempDir dir;
    const QString ini = dir.file("q.ini");
    ASSERT_TRUE(IniFile::writeString("S", "Name", QString::fromUtf8("Müller €"), ini));
    EXPECT_EQ(readBytes(ini), QByteArray("[S]\r\nName=M\xFCller \x80\r\n"));
    EXPECT_EQ(IniFile::getString("S", "name", "", ini), QString::fromUtf8("Müller €"));
}

TEST(Cp1252, RoundTripsTheHighRange)
{
    QByteArray all;
    // Starts at 1, so 255 bytes go through, including those Cp1252 leaves unassigned, such as
    // 0x81.
    for (int b = 1; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(Cp1252::encode(Cp1252::decode(all)), all);
    EXPECT_EQ(Cp1252::decode("\x80\x84\x9F"), QString::fromUtf8("€„Ÿ"));
    // Omega has no Cp1252 byte and becomes a question mark.
    EXPECT_EQ(Cp1252::encode(QString::fromUtf8("Ω")), QByteArray("?"));
}
