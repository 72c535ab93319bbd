// The selection of the fuelling list: whatever the user types into the selection dialog,
// the condition it builds either is refused with a reason or gives a fuelling list query
// that the database prepares.
#include "fuzz_support.h"
#include "platform/JetDatabase.h"
#include "platform/JetPreparedQuery.h"
#include "shell/schema.h"
#include "transactions/fuel_list_query.h"
#include "transactions/fuel_selection.h"

#include <QDir>

namespace {

jet::Database* database = nullptr;

const char* const kUserFields[] = {"Kosten-Nr", "Bemerkung", "Auftrag [alt]"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzSetUp(argc, argv);
    static jet::Database db = jet::Database::create(QDir(fuzzDir().path()).filePath(QStringLiteral("Quorvel.mdb")));
    CreateDatabaseTables(db);
    db.Execute(QStringLiteral("ALTER TABLE Tankdaten ADD COLUMN \"Kosten-Nr\" TEXT"));
    db.Execute(QStringLiteral("ALTER TABLE Tankdaten ADD COLUMN Bemerkung TEXT"));
    db.Execute(QStringLiteral("ALTER TABLE Tankdaten ADD COLUMN \"Auftrag [alt]\" REAL"));
    // the card-payment field of the operation mode ATM
    db.Execute(QStringLiteral("ALTER TABLE Tankdaten ADD COLUMN \"BK-Bezahlung\" INTEGER"));
    database = &db;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    const unsigned char flags = data[0];
    const QList<QByteArray> parts = fuzzParts(fuzzBytes(data + 1, size - 1), 17);
    int at = 0;
    // an entry box holds no NUL (SQLite would end the statement there)
    const auto text = [&] { return Cp1252::decode(parts[at++].left(60)).remove(QChar(0)); };
    static const char* const kOperators[] = {"=", ">", "<", "<>"};
    const auto compared = [&] { return ComparedEntry{text(), QString::fromLatin1(kOperators[(flags >> (at % 4)) & 3])}; };

    TankSelectionEntries e;
    e.station = text();
    e.status = text();
    e.sorte = text();
    e.fahrzeug = text();
    e.menge = compared();
    e.preis = compared();
    e.preisL = compared();
    e.kmStand = compared();
    e.fptr = compared();
    e.verbrauch = compared();
    e.rabatt = compared();
    e.km = compared();
    e.pptr = compared();
    e.schnitt = compared();
    e.overflow = flags & 1;
    e.bkBezahlung = flags & 2;
    for (const char* field : kUserFields)
        e.userFields.emplace_back(QString::fromUtf8(field), text());

    const SelectionSql s = BuildTankSelection(e, flags & 4, (flags & 8) ? 42 : -1, (flags & 16) ? 17 : -1);
    if (!s.ok) {
        FUZZ_CHECK(!s.error.isEmpty());
        return 0;
    }
    const QString sql = BuildTankListSql(QString(), s.sql, QString(), QString());
    try {
        jet::PreparedQuery q(*database, sql);
    } catch (const jet::Error& err) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(err.description()));
        FUZZ_CHECK(false);
    }
    return 0;
}
