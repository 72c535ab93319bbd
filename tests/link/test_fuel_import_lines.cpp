// Lines of the fuel-data file that are no fuelling: each is refused with a message that names
// the line and the field, and the database stays as it was. Well-formed lines in the forms
// files really come in (lower-case digits, a byte order mark, CR alone) book as usual.
#include "fuel_import_fixture.h"

#include <QFile>

namespace {

struct Malformed {
    const char* what;
    QString line;
    const char* expected; // the end of the message: which field, or the field count
};

} // namespace

class FuelImportLines : public FuelImport {
protected:
    void SetUp() override
    {
        FuelImport::SetUp();
        EnsureBookedRecordsTable(Shell::MainDatabase);
    }
    // The well-formed line with one field replaced (counted from 0); the fixture's line has
    // quantity 10.00 l, odometer 12100, driver 42, vehicle 17 on 03.07.2011 14:22:05.
    static QString withField(int index, const QString& value)
    {
        QStringList fields = line("A", "+", 1000, 12100, 17).split(QLatin1Char(' '));
        fields[index] = value;
        return fields.join(QLatin1Char(' '));
    }
    QString writeBytes(const QByteArray& bytes)
    {
        QFile f(dir.file(QStringLiteral("Quorvel1.tnk")));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    bool importBytes(const QByteArray& bytes)
    {
        return ImportTankungen(Shell::MainDatabase, writeBytes(bytes), QStringLiteral("System HOF"), 1, 1);
    }
    // What a booking changes: fuellings, the tank's stock, the vehicle's odometer, the
    // record of booked lines.
    static QVariantList state()
    {
        return {fuellings(), stock(1), odometerOf(17), scalar("SELECT count(*) FROM GebuchteTankungen")};
    }
};

TEST_F(FuelImportLines, AMalformedLineIsRefusedAndBooksNothing)
{
    const Malformed cases[] = {
        {"pump slot Z", withField(0, "Z"), "Feld 1 (Zapfpunkt) \"Z\""},
        {"pump slot E", withField(0, "E"), "Feld 1 (Zapfpunkt) \"E\""},
        {"pump slot in lower case", withField(0, "a"), "Feld 1 (Zapfpunkt) \"a\""},
        {"pump slot NUL", withField(0, QString(QChar(0))), "Feld 1 (Zapfpunkt)"},
        {"two pump slots", withField(0, "AB"), "Feld 1 (Zapfpunkt) \"AB\""},
        {"quantity of letters", withField(2, "ZZZZZZZZ"), "Feld 3 (Menge) \"ZZZZZZZZ\""},
        {"quantity beyond 32 bits", withField(2, "FFFFFFFF"), "Feld 3 (Menge) \"FFFFFFFF\""},
        {"quantity too wide", withField(2, "000003E80"), "Feld 3 (Menge)"},
        {"odometer of letters", withField(3, "0001E24G"), "Feld 4 (KM-Stand)"},
        {"driver with a sign", withField(4, "-002A1F3"), "Feld 5 (Personal)"},
        {"vehicle with a NUL", withField(5, QStringLiteral("000") + QChar(0) + QStringLiteral("11F3")), "Feld 6 (Fahrzeug)"},
        {"31 February", withField(6, "20110231"), "Feld 7 (Datum) \"20110231\""},
        {"month 99", withField(6, "99999999"), "Feld 7 (Datum)"},
        {"date of seven digits", withField(6, "2011073"), "Feld 7 (Datum)"},
        {"year 0", withField(6, "00000101"), "Feld 7 (Datum)"},
        {"hour 24", withField(7, "240000"), "Feld 8 (Uhrzeit)"},
        {"second 60", withField(7, "142260"), "Feld 8 (Uhrzeit)"},
        {"price of five digits", withField(8, "105DC"), "Feld 9 (Preis)"},
        {"price with a dot", withField(8, "5.DC"), "Feld 9 (Preis)"},
        {"blank status", withField(1, " "), "8 statt 9 Felder"},
        {"a tenth field", line("A", "+", 1000, 12100, 17) + " 0", "10 statt 9 Felder"},
        {"text", "Tankdaten vom 3. Juli", "4 statt 9 Felder"},
        {"tabs between the fields", line("A", "+", 1000, 12100, 17).replace(' ', '\t'), "1 statt 9 Felder"},
        {"a NUL alone", QString(QChar(0)), "1 statt 9 Felder"},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantList before = state();
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Fehler beim Import der Tankdaten\rCode: Zeile 1 ist fehlerhaft: "));
        EXPECT_FALSE(import({c.line}));
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_TRUE(prompt.shown()[0].text.contains(QString::fromUtf8(c.expected))) << prompt.shown()[0].text.toStdString();
        EXPECT_EQ(state(), before);
    }
    EXPECT_EQ(fuellings(), 0);
}

// The lines before a malformed one stay booked; the message counts blank lines too.
TEST_F(FuelImportLines, TheMessageNamesTheLineInTheFile)
{
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Code: Zeile 3 ist fehlerhaft: Feld 3 (Menge) \"ZZZZZZZZ\""));
    EXPECT_FALSE(import({line("A", "+", 1000, 12100, 17), "", withField(2, "ZZZZZZZZ"),
                         line("A", "+", 1000, 12200, 17, "20110704")}));
    EXPECT_EQ(fuellings(), 1);
    EXPECT_EQ(stock(1).toInt(), 100000 - 1000);
}

// Lower-case hexadecimal digits are the same digits: the line books as its upper-case twin.
TEST_F(FuelImportLines, LowerCaseDigitsReadAsUpperCase)
{
    const QString upper = line("A", "+", 0xABC, 0xBEEF, 0x1A, "20110703", "142205", 42, 0x5DC);
    addVehicle(0x1A, "HH-AB 26", 8.0, 10.0, 100);
    QStringList fields = upper.split(QLatin1Char(' '));
    for (int i = 2; i < fields.size(); ++i)
        fields[i] = fields[i].toLower();
    ASSERT_NE(fields.join(' '), upper);
    ASSERT_TRUE(import({fields.join(' ')}));
    EXPECT_EQ(fuelling("Menge").toInt(), 0xABC);
    EXPECT_EQ(fuelling("KM-Stand").toInt(), 0xBEEF);
    EXPECT_EQ(fuelling("FPtr").toInt(), 0x1A);
    EXPECT_EQ(fuelling("PPtr").toInt(), 42);
    EXPECT_DOUBLE_EQ(fuelling("Preis/L").toDouble(), 1.5);
    EXPECT_EQ(fuelling("Sorte").toString(), "Diesel");
    EXPECT_EQ(stock(1).toInt(), 100000 - 0xABC);
}

// A file with a byte order mark, CR alone as line end and runs of blanks between fields.
TEST_F(FuelImportLines, ByteOrderMarkCrAloneAndRunsOfBlanks)
{
    const QByteArray first = line("A", "+", 1000, 12100, 17, "20110703", "142205", 42, 0x5DC).toLatin1();
    const QByteArray second = line("B", "+", 2000, 12200, 17, "20110704", "080000", 42, 0x640).replace(" ", "   ").toLatin1();
    ASSERT_TRUE(importBytes("\xEF\xBB\xBF" + first + "\r" + second + "\r"));
    ASSERT_EQ(fuellings(), 2);
    EXPECT_EQ(fuelling("Sorte", "Menge = 1000").toString(), "Diesel"); // the pump slot after the mark
    EXPECT_DOUBLE_EQ(fuelling("Preis/L", "Menge = 1000").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(fuelling("Preis/L", "Menge = 2000").toDouble(), 1.6);
    EXPECT_EQ(stock(1).toInt(), 100000 - 1000);
    EXPECT_EQ(stock(2).toInt(), 50000 - 2000);
}

// A byte order mark belongs only before the first line: at the start of a later one it is
// part of that line's pump slot, which no station has.
TEST_F(FuelImportLines, AByteOrderMarkBeforeALaterLineRefusesThatLine)
{
    const QByteArray first = line("A", "+", 1000, 12100, 17, "20110703").toLatin1();
    const QByteArray second = line("B", "+", 2000, 12200, 17, "20110704").toLatin1();
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Code: Zeile 2 ist fehlerhaft: Feld 1 (Zapfpunkt)"));
    EXPECT_FALSE(importBytes("\xEF\xBB\xBF" + first + "\r\n\xEF\xBB\xBF" + second + "\r\n"));
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(fuellings(), 1);
    EXPECT_EQ(odometerOf(17).toInt(), 12100);   // the refused line moved nothing
    EXPECT_EQ(stock(2).toInt(), 50000);
}
