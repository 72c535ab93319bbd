#include "reports/report_fields.h"
#include "reports/report_query.h"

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

// A stored condition is taken only when it stays one condition inside its brackets, its quotes
// read as the database reads them, and holds no query of its own.
TEST(ReportQuery, StoredConditionsThatCouldLeaveTheirBracketsAreRefused)
{
    const struct {
        QString condition;
        bool taken;
    } cases[] = {
        // back quotes name a type or a column: the brackets inside them do not count
        {"1=CAST(1 AS `(`)) OR (1=1 OR 1=CAST(1 AS `)`)", false},
        {"1=CAST(1 AS `(`)) UNION SELECT * FROM Personal WHERE (1=CAST(1 AS `)`)", false},
        {"Tankdaten.[Menge] > 5 AND `Kosten``(` = 'x'", true},
        {"\"Kosten\"\"(\" = 'x' AND [Kosten(] = 'y' AND 'a''(' = 'a''('", true},
        {"`Kosten`` = 1", false},
        // a bracket name ends at the first "]": no doubling
        {"[a]]) AND (1=1]", false},
        // a query of its own, however it is written; the words inside quotes or other words
        {"EXISTS (WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c) SELECT 1 FROM c WHERE i < 0)", false},
        {"EXISTS (with c(i) AS (SELECT 1) SELECT 1 FROM c)", false},
        {"EXISTS (WiTh\tc AS (SELECT 1) SELECT 1 FROM c)", false},
        {"1=1 AND (recursive)", false},
        {"Tankdaten.[Station] = 'WITH RECURSIVE' AND [With] = \"Recursive\" AND `with` = 1", true},
        {"Withdrawn = 1 AND Without_Recursive = 2 AND with_ = 3 AND $with = 4 AND \u00e4with = 5", true},
        {"", true},
        {"Tankdaten.[Sorte] LIKE 'D*' AND (Tankdaten.[Menge] >= 100 OR Tankdaten.[Menge] <= 5)", true},
        {"Tankdaten.[Station] LIKE 'Hof ''Süd'';(' AND [Kosten)-Nr] = 'a--b/*'", true},
        {"Sorte = 'Diesel' OR 1=1", true},   // taken: the brackets keep it inside the range
        {"Sorte = 'Diesel'; DELETE FROM Tankdaten", false},
        {"Sorte = 'Diesel' -- the rest", false},
        {"Sorte = 'Diesel' /* the rest */", false},
        {"1=1) OR (1=1", false},
        {"(Sorte = 'Diesel'", false},
        {"Sorte = 'Diesel", false},
        {"[Sorte = 'Diesel'", false},
        {QString("Sorte = 'D") + QChar(0) + "'", false},
        {QString("Sorte = 'D'") + QChar(0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredConditionFault(c.condition).isEmpty(), c.taken) << c.condition.toStdString();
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
