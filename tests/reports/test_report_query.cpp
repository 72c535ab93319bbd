#include "reports/report_fields.h"
#include "reports/report_query.h"
#include "reports/report_selection.h"
#include "report_fixture.h"

#include <gtest/gtest.h>

using namespace Reports;

namespace {

TEST(ReportQuery, DateRangeWithTheEndDayIncludedOrExcluded)
{
    // 01.01.2012 is day 40909, 31.01.2012 day 40939
    const struct {
        QString von, bis, inc, expected;
    } cases[] = {
        {"", "", "E", ""},
        {"01.01.2012", "31.01.2012", "E", " Tankdaten.[Datum] >= 40909 AND  Tankdaten.[Datum] < 40940"},
        {"01.01.2012", "31.01.2012", "A", " Tankdaten.[Datum] >= 40909 AND  Tankdaten.[Datum] < 40939"},
        {"01.01.2012", "", "A", " Tankdaten.[Datum] >= 40909"},
        {"", "31.01.2012", "E", " Tankdaten.[Datum] < 40940"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateRangeCondition(c.von, c.bis, c.inc), c.expected) << qPrintable(c.von + "|" + c.bis + c.inc);
}

TEST(ReportQuery, QueryFromDatesSelectionAndOrder)
{
    const QString byDate = SortOrderFor({}, {});
    const QString dates = DateRangeCondition("01.01.2012", "31.01.2012", "E");
    EXPECT_EQ(BuildReportSql({}, {}, byDate), "SELECT Tankdaten.* FROM Tankdaten  ORDER BY Tankdaten.[Datum]");
    EXPECT_EQ(BuildReportSql({}, "Sorte LIKE 'D*'", byDate),
              "SELECT Tankdaten.* FROM Tankdaten  WHERE (Sorte LIKE 'D*') ORDER BY Tankdaten.[Datum]");
    EXPECT_EQ(BuildReportSql(dates, "Sorte LIKE 'D*'", byDate),
              "SELECT Tankdaten.* FROM Tankdaten  WHERE  Tankdaten.[Datum] >= 40909 AND  Tankdaten.[Datum] < 40940"
              " AND (Sorte LIKE 'D*') ORDER BY Tankdaten.[Datum]");
    EXPECT_EQ(BuildReportSql(dates, {}, byDate),
              "SELECT Tankdaten.* FROM Tankdaten  WHERE  Tankdaten.[Datum] >= 40909 AND  Tankdaten.[Datum] < 40940"
              " ORDER BY Tankdaten.[Datum]");
}

// The fuellings with 51 number columns (all the set-up offers) and then the user columns
// whose names look like SQL to a reader that is not the database's own.
class StoredConditionCheck : public FuellingColumnsTest {
protected:
    StoredConditionCheck()
        : FuellingColumnsTest({"Kosten`(", "Kosten\"(", "Kosten(", "Kosten)-Nr", "With", "Withdrawn", "Without_Recursive",
                               "with_", "with$", "\u00e4with"},
                              numbered("D"))
    {
    }
    static QStringList numbered(const QString& stem)
    {
        QStringList names;
        for (int k = 1; k <= 51; ++k)
            names << stem + QString::number(k);
        return names;
    }
};

// A stored condition is taken only when the database reads it as one condition over the
// fuellings, in its brackets and without them, with no placeholder and no query of its own.
// Each parameter form below is one token to the database (a name up to the next ")" or blank),
// so the quote or bracket inside it opens nothing.
TEST_F(StoredConditionCheck, OnlyOneConditionOverTheFuellingsIsTaken)
{
    const QString notOne = "Die gespeicherte Selektion ist keine einzelne Bedingung";
    const QString query = "Die gespeicherte Selektion enthält eine Abfrage";
    const QString placeholder = "Die gespeicherte Selektion enthält einen Platzhalter";
    const QString nul = "Die gespeicherte Selektion enthält ein Nullzeichen";
    const QString recursive = "EXISTS (WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c) SELECT 1 FROM c)";
    const QString crossJoin = "EXISTS (SELECT 1 FROM Tankdaten a, Tankdaten b, Tankdaten c WHERE a.Nr + b.Nr + c.Nr < 0)";
    const struct {
        QString condition;
        QString fault;   // "": taken
    } cases[] = {
        // back quotes name a type or a column: the brackets inside them do not count
        {"1=CAST(1 AS `(`)) OR (1=1 OR 1=CAST(1 AS `)`)", notOne},
        {"1=CAST(1 AS `(`)) UNION SELECT * FROM Personal WHERE (1=CAST(1 AS `)`)", notOne},
        {"Tankdaten.[Menge] > 5 AND `Kosten``(` = 'x'", ""},
        {"\"Kosten\"\"(\" = 'x' AND [Kosten(] = 'y' AND 'a''(' = 'a''('", ""},
        {"`Kosten`` = 1", notOne},
        // a bracket name ends at the first "]": no doubling
        {"[a]]) AND (1=1]", notOne},
        // a query of its own, however it is written; the words inside quotes or other words
        {"EXISTS (WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c) SELECT 1 FROM c WHERE i < 0)", query},
        {"EXISTS (with c(i) AS (SELECT 1) SELECT 1 FROM c)", query},
        {"EXISTS (WiTh\tc AS (SELECT 1) SELECT 1 FROM c)", query},
        {"1=1 AND (recursive)", "Die gespeicherte Selektion nennt das Feld \"recursive\", das es nicht gibt"},
        {"Tankdaten.[Station] = 'WITH RECURSIVE' AND [With] = \"Recursive\" AND `with` = 1", ""},
        {"Withdrawn = 1 AND Without_Recursive = 2 AND with_ = 3 AND with$ = 4 AND \u00e4with = 5", ""},
        {"", ""},
        {"Tankdaten.[Sorte] LIKE 'D*' AND (Tankdaten.[Menge] >= 100 OR Tankdaten.[Menge] <= 5)", ""},
        {"Tankdaten.[Station] LIKE 'Hof ''Süd'';(' AND [Kosten)-Nr] = 'a--b/*'", ""},
        {"Sorte = 'Diesel' OR 1=1", ""},   // taken: the brackets keep it inside the range
        {"Sorte = 'Diesel'; DELETE FROM Tankdaten", "Die gespeicherte Selektion enthält mehr als eine Anweisung"},
        {"Sorte = 'Diesel' -- the rest", notOne},   // the comment hides the closing bracket
        {"Sorte = 'Diesel' /* the rest */", ""},    // a comment that ends hides nothing
        {"1=1) OR (1=1", notOne},
        {"(Sorte = 'Diesel'", notOne},
        {"Sorte = 'Diesel", notOne},
        {"[Sorte = 'Diesel'", notOne},
        {QString("Sorte = 'D") + QChar(0) + "'", nul},
        {QString("Sorte = 'D'") + QChar(0), nul},
        // placeholders: a quote, back quote or bracket inside one is part of its name
        {"@a(') IS NULL) OR (1=1 OR @a(')", notOne},
        {":a(') IS NULL) OR (1=1 OR :a(')", notOne},
        {"#a(') IS NULL) OR (1=1 OR #a(')", notOne},
        {"$a(') IS NULL) OR (1=1 OR $a(')", notOne},
        {"@a(`) IS NULL) OR (1=1 OR @a(`)", notOne},
        {"@a([) IS NULL) OR (1=1 OR @a(])", notOne},
        {"@a(') IS NULL) OR " + recursive + " OR (@a(')", notOne},
        {"@a(') IS NULL OR " + recursive + " OR @a(') IS NULL", placeholder},
        {"@a(') IS NULL) UNION SELECT * FROM Tankdaten WHERE (@a(')", notOne},
        {"@a(') IS NULL) OR " + crossJoin + " OR (@a(')", notOne},
        {":a IS NULL", placeholder},
        {"? IS NULL", placeholder},
        {"?7 = 1", placeholder},
        {"$with = 4", placeholder},
        // a query or a clause of its own, in plain words
        {crossJoin, query},
        {"Tankdaten.[Nr] < 0 UNION SELECT * FROM Tankdaten", query},
        {"Tankdaten.[Nr] IN (SELECT Nr FROM Tankdaten WHERE Nr > 0)", query},
        // a list read straight from a table, which no query of its own reads: the fuellings only
        {"Tankdaten.[PPtr] IN (SELECT Nr FROM Personal)", "Die gespeicherte Selektion liest die Tabelle \"Personal\""},
        {"Tankdaten.[Menge] > 0 ORDER BY 1", notOne},
        {"Tankdaten.[Menge] > 0 LIMIT 1", notOne},
        // functions: the selections write LIKE only
        {"abs(Tankdaten.[Menge]) > 0", "Die gespeicherte Selektion ruft die Funktion \"abs\" auf"},
        {"Tankdaten.[Sorte] GLOB 'D*'", "Die gespeicherte Selektion ruft die Funktion \"glob\" auf"},
        {"Tankdaten.[Sorte] LIKE 'D*' ESCAPE '!'", "Die gespeicherte Selektion enthält LIKE mit ESCAPE"},
        // a field the fuellings do not have
        {"Tankdaten.[Gibtsnicht] = 1", "Die gespeicherte Selektion nennt das Feld \"Tankdaten.Gibtsnicht\", das es nicht gibt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredConditionFault(db, c.condition), c.fault) << c.condition.toStdString();
}

// A stored condition may cost no more per fuelling than the costliest one the set-up writes:
// its texts (no longer than the set-up's entries) matched by the program's LIKE against the
// fields, numbers compared with fields. What the database codes for it is what counts, so
// quotes, comments and brackets decide nothing.
TEST_F(StoredConditionCheck, AConditionThatWorksMoreThanTheSetUpsIsRefused)
{
    const QString kelvin = QString("Tan") + QChar(0x212A) + "daten";   // K as the KELVIN SIGN
    exec("CREATE TABLE " + jet::quoteName(kelvin) + " (Nr INTEGER PRIMARY KEY)");
    const QString joins = "Die gespeicherte Selektion verkettet Texte (||)";
    const QString escape = "Die gespeicherte Selektion enthält LIKE mit ESCAPE";
    const QString pattern = "Die gespeicherte Selektion sucht mit einem Muster, das kein fester Text ist";
    const QString tooLong = "Die gespeicherte Selektion enthält einen Text von mehr als 80 Zeichen";
    const QString costlier = "Die gespeicherte Selektion ist aufwendiger als jede Selektion der Einstellungen";
    const QString a20000(20000, 'a'), a10000(10000, 'a');
    const auto likes = [](int n) {
        QStringList terms;
        for (int i = 0; i < n; ++i)
            terms << QString("Tankdaten.[Sorte] LIKE 'D%1*'").arg(i);
        return terms.join(" OR ");
    };
    const QString longer = "Die gespeicherte Selektion ist länger als jede Selektion der Einstellungen";
    const QString notAField = "Die gespeicherte Selektion durchsucht mit LIKE etwas anderes als ein Feld der Tankdaten";
    const auto numbers = [](int n) {
        QStringList list;
        for (int i = 0; i < n; ++i)
            list << QString::number(i);
        return list.join(",");
    };
    // the longest condition the set-up writes here, as long as it is and a character longer
    const qsizetype longest = LongestReportSelection(TankdatenUserFields(db.tableDef("Tankdaten")));
    const auto padded = [](qsizetype length) {
        const QString start = "Tankdaten.[Menge] > 0 /*";
        return start + QString(length - start.size() - 2, ' ') + "*/";
    };
    // a text of the condition's own searched by LIKE for every fuelling: 80 characters against
    // a class of 77 others, which never matches, from every start
    QStringList constantSearches;
    for (int i = 0; i < 33; ++i)
        constantSearches << QString("CASE WHEN Tankdaten.[Nr] THEN '%1' END LIKE '*[%2]'")
                                .arg(QString(79, 'z') + QChar('A' + i % 26), QString(77, QChar('a' + i % 26)));
    // what the set-up writes over the 51 number columns, each box and Station, Status and Sorte
    // holding "*"
    ReportSelectionEntries starred;
    starred.station = starred.status = starred.sorte = "*";
    for (const QString& field : numbered("D"))
        starred.extraFields.emplace_back(field, "*");
    const QString unknown = QString("gib\nes ").repeated(50);
    const struct {
        QString condition;
        QString fault;   // "": taken
    } cases[] = {
        // text times pattern for every fuelling, with the program's LIKE and with SQLite's
        // longer than anything the set-up writes: not read at all
        {"Tankdaten.[Personal] || '" + a20000 + "' LIKE '*" + a10000 + "b'", longer},
        {"Tankdaten.[Personal] || '" + a20000 + "' LIKE '%" + a10000 + "b' ESCAPE '\\'", longer},
        {"Tankdaten.[Nr] IN (" + numbers(200000) + ")", longer},
        {"Tankdaten.[" + QString(100000, 'g') + "] = 1", longer},
        {padded(longest), ""},
        {padded(longest + 1), longer},
        {"Tankdaten.[Personal] || '" + a10000.left(20) + "' LIKE '*" + a10000.left(10) + "b' ESCAPE '\\'", joins},
        {"Tankdaten.[Sorte] || 'x' = 'Dx'", joins},
        {"Tankdaten.[Personal] LIKE '%a%b' ESCAPE '\\'", escape},
        {"Tankdaten.[Sorte] LIKE 'D%' ESCAPE 'ab'", escape},
        {"like('D*', Tankdaten.[Sorte], '!')", escape},
        {"Tankdaten.[Sorte] LIKE Tankdaten.[Personal]", pattern},
        {"'" + QString(80, 'a') + "' NOT LIKE Tankdaten.[Personal]", pattern},
        {"Tankdaten.[Personal] LIKE '*" + a10000 + "b'", tooLong},
        // a text is as long as the database reads it: a doubled quote is one character
        {"Tankdaten.[Sorte] LIKE '" + QString(162, '\'') + "'", tooLong},
        {"Tankdaten.[Sorte] LIKE '" + QString(160, '\'') + "' AND Tankdaten.[Station] = '" + QString(80, 'x') + "'", ""},
        {"Tankdaten.[Sorte] = '" + QString(81, 'x') + "'", tooLong},
        {"Tankdaten.[Sorte] = x'" + QString(162, 'A') + "'", tooLong},
        {"Tankdaten.[Sorte] = x'" + QString(160, 'A') + "'", ""},
        // no more LIKEs and steps than the set-up's, however short each one is
        {likes(55), ""},
        {likes(56), costlier},
        {"Tankdaten.[Nr] IN (" + numbers(1000) + ")", costlier},
        // LIKE searches a field of the fuellings, a number field or the key included, as the set-up writes it
        {constantSearches.join(" OR "), notAField},
        {"CASE WHEN Tankdaten.[Nr] THEN 'abc' ELSE Tankdaten.[Sorte] END LIKE 'a*'", notAField},
        {"Tankdaten.[Nr] + 0 LIKE '1*'", notAField},
        {"Tankdaten.[Nr] LIKE '1*' AND Tankdaten.[D1] LIKE '2*'", ""},
        {BuildReportSelection(starred, false, -1, -1).sql, ""},
        // the previous version's lists took a Station or Status of any length
        {"Tankdaten.[Station] LIKE '" + QString(79, '*') + "Nord'  AND Tankdaten.[Status] LIKE '" + QString(255, '?') + "' ", ""},
        {"Tankdaten.[Status] LIKE '" + QString(256, '?') + "' ", "Die gespeicherte Selektion enthält einen Text von mehr als 255 Zeichen"},
        {"Tankdaten.[Sorte] LIKE '" + QString(79, '*') + "Nord' ", tooLong},
        // a refusal names a field in a line
        {"Tankdaten.[" + unknown + "] = 1",
         "Die gespeicherte Selektion nennt das Feld \"" + ("Tankdaten." + unknown).left(59).replace('\n', ' ')
             + "\u2026\", das es nicht gibt"},
        // what quotes, comments and brackets hold is no operator
        {"Tankdaten.[Sorte] LIKE 'a||b' AND Tankdaten.[Station] = ' ESCAPE ''' AND [Kosten(] = '||'", ""},
        {"Tankdaten.[Sorte] /* || 'x' ESCAPE '!' */ LIKE 'D*' -- ||\n", ""},
        // a table whose name only looks like the fuellings' is another table
        {"Tankdaten.[PPtr] IN (SELECT Nr FROM " + jet::quoteName(kelvin) + ")",
         "Die gespeicherte Selektion liest die Tabelle \"" + kelvin + "\""},
        {"Tankdaten.[PPtr] IN (SELECT Nr FROM TANKDATEN)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredConditionFault(db, c.condition), c.fault) << c.condition.left(120).toStdString();
}

TEST(ReportQuery, SortOrderFollowsTheGrouping)
{
    const struct {
        QString group, sub, expected;
    } cases[] = {
        {"", "", " ORDER BY Tankdaten.[Datum]"},
        {"Fahrzeug", "", " ORDER BY Tankdaten.[Fahrzeug], Tankdaten.[Datum]"},
        {"", "Sorte", " ORDER BY Tankdaten.[Sorte], Tankdaten.[Datum]"},
        {"Fahrzeug", "BK-Bezahlung", " ORDER BY Tankdaten.[Fahrzeug], Tankdaten.[BK-Bezahlung], Tankdaten.[Datum]"},
        {"KM-Stand", "Preis/L", " ORDER BY Tankdaten.[KM-Stand], Tankdaten.[Preis/L], Tankdaten.[Datum]"},
        {"KM-ULimit", "Kosten Stelle", " ORDER BY Tankdaten.[KM-ULimit], Tankdaten.[Kosten Stelle], Tankdaten.[Datum]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SortOrderFor(c.group, c.sub), c.expected) << qPrintable(c.group + "|" + c.sub);
}

TEST(ReportFields, OfferedAndShownFields)
{
    const QStringList table{"Nr", "Datum", "Station", "Sorte", "Menge", "KM-Stand", "PPtr", "Personal", "KM",
                            "#Overflow", "xxx", "BK-Bezahlung", "KM-ULimit"};
    EXPECT_EQ(OfferedFields(table, false),
              QStringList({"Nr", "Datum", "Station", "Sorte", "Menge", "KM-Stand", "PPtr", "Personal", "KM",
                           "BK-Bezahlung", "KM-ULimit"}));
    EXPECT_EQ(OfferedFields(table, true), QStringList({"Nr", "Datum", "Station", "Sorte", "Menge", "BK-Bezahlung"}));
    EXPECT_EQ(GroupingFields(table, true), QStringList({"Datum", "Station", "Sorte", "Menge", "BK-Bezahlung"}));

    const QStringList offered{"Nr", "Datum", "Station", "Status", "Sorte", "Menge", "KM"};
    bool marker = false;
    // marker on; Datum and Sorte hidden; the fields after the flags shown
    EXPECT_EQ(ShownFieldsFrom(offered, "110110", marker), QStringList({"Nr", "Station", "Status", "Menge", "KM"}));
    EXPECT_TRUE(marker);
    EXPECT_EQ(ShownFieldsFrom(offered, "01111111111111", marker), offered);
    EXPECT_FALSE(marker);
    // one character: flags only, the marker keeps its value
    marker = true;
    EXPECT_EQ(ShownFieldsFrom(offered, "0", marker), offered.mid(1));
    EXPECT_TRUE(marker);
    EXPECT_EQ(ShownFieldsFrom(offered, "", marker), offered);
}

TEST(ReportFields, DefaultWidthsAndAlignment)
{
    EXPECT_EQ(DefaultColumnWidth("Datum"), 1800);
    EXPECT_EQ(DefaultColumnWidth("Nr"), 650);
    EXPECT_EQ(DefaultColumnWidth("Preis/L"), 750);
    EXPECT_EQ(DefaultColumnWidth("Kosten Stelle"), 1200);
    EXPECT_TRUE(IsRightAligned("BK-Bezahlung"));
    EXPECT_FALSE(IsRightAligned("Fahrzeug"));
}

} // namespace
