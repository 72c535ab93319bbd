/*
 * Checks the old wildcards (* ? # and brackets) at two levels: the matcher called directly on
 * pattern and value pairs, then LIKE inside SQL on a fresh database, which must follow the same
 * rules.
 */
#include "platform/JetDatabase.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(JetLike, OldEngineWildcards)
{
    struct Case { const char* pattern; const char* value; bool match; };
    const Case cases[] = {
        {"m*", "Müller", true},
        {"M*", "maier", true},
        {"*er", "Müller", true},
        {"*ÜLL*", "Müller", true},           // umlauts without case
        {"ä?", "Äx", true},
        {"m?ller", "Müller", true},
        {"m?ller", "Mueller", false},
        {"#", "7", true},
        {"#", "x", false},
        {"AB-##", "AB-12", true},
        {"AB-##", "AB-1", false},
        {"[a-c]*", "Bernd", true},
        {"[a-c]*", "Dora", false},
        {"[!a-c]*", "Dora", true},
        {"[!a-c]*", "anna", false},
        {"[*]x", "*x", true},                // a bracket makes a wildcard literal
        {"[*]x", "ax", false},
        {"100%", "100%", true},              // % and _ are plain characters
        {"100%", "1000", false},
        {"a_b", "axb", false},
        {"*", "", true},
        {"?", "", false},
        {"*a*b", "xaxxb", true},
        {"*a*b", "xaxxbc", false},
        {"", "", true},
    };
    // Both strings are decoded from UTF-8 before matching, so ? takes one character, not one byte:
    // ü is two bytes, yet m?ller fits Müller.
    for (const auto& c : cases)
        EXPECT_EQ(jet::likeMatch(QString::fromUtf8(c.pattern), QString::fromUtf8(c.value)), c.match)
            << c.pattern << " LIKE " << c.value;
}

TEST(JetLike, SqlUsesTheOldWildcards)
{
    // Declared before the database, so it is destroyed after it.
    TempDir dir;
    jet::Database db = jet::Database::create(dir.file("like.db"));
    db.Execute("CREATE TABLE P (Nr INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT COLLATE NOCASE)");
    for (const char* n : {"Müller", "Maier", "Öztürk", "Schmidt", "m_x"})
        db.Execute("INSERT INTO P (Name) VALUES (?)", {QString::fromUtf8(n)});
    EXPECT_EQ(db.scalar("SELECT count(*) FROM P WHERE Name LIKE 'm*'").toInt(), 3);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM P WHERE Name LIKE 'ö*'").toInt(), 1);
    // Only m_x counts: the underscore is literal, so Müller and Maier drop out.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM P WHERE Name LIKE 'M_*'").toInt(), 1);
    // Maier and Schmidt contain an i, which leaves three.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM P WHERE Name NOT LIKE '*i*'").toInt(), 3);
    // The numbers 1 to 5 are compared as text, one digit each; a tenth row would not match.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM P WHERE Nr LIKE '#'").toInt(), 5);
    EXPECT_TRUE(db.scalar("SELECT NULL LIKE 'a'").isNull());
}
