// The export of a large fuelling list: every fuelling of the generated database in the list,
// every box of the fuelling export ticked, header line and tab; beside it a bare loop that
// steps the list's own query with SQLite and writes the same bytes with plain C formatting.
// The two files must be equal. The two run in turns over several rounds; then the peak memory.
//
//   export_bench [--fuellings N] [database]   (default: 1,000,000 fuellings, the generated
//                                              database of that size, shared with list_bench)
//
// Targets: the export within 1.5 times the bare loop, under 200 MB.
#include "bench_fuellings.h"
#include "platform/Prompt.h"
#include "platform/RegionalSettings.h"
#include "printing/frmTDatei.h"
#include "shell/shell_state.h"
#include "transactions/frmTankDaten.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>

using namespace BenchData;

namespace {

// ---- The bare loop ------------------------------------------------------------------------

void civilFromDays(long long z, int& y, unsigned& m, unsigned& d)
{
    // days since 01.01.1970 to the civil date (the well-known shift by 719468 days)
    z += 719468;
    // Eras are blocks of 146097 days (400 years). The negative branch makes the division round
    // down instead of towards zero, so `doe` stays within 0 to 146096 for days before the shifted
    // origin too.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out before dividing by 365, so the last day of a leap year does not
    // spill into a year 400 or into the next one.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Years run from March here, which puts the leap day last; five months from March make 153
    // days. Day 0 traces as era 4, doe 135080, yoe 369, doy 306, mp 10, hence day 1, month 1, and
    // the year 1969 goes up by one for January: 01.01.1970.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int(yy + (m <= 2));
}

void putText(std::string& out, sqlite3_stmt* st, int col)
{
    // A NULL leaves the field empty. The text is fetched before its length, so that the byte count
    // belongs to the UTF-8 form.
    if (const unsigned char* t = sqlite3_column_text(st, col))
        out.append(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(st, col)));
}

void putInt(std::string& out, sqlite3_stmt* st, int col)
{
    // SQLite hands out 0 for a NULL integer; without this test an empty field would read as "0".
    if (sqlite3_column_type(st, col) == SQLITE_NULL)
        return;
    char b[32];
    out.append(b, size_t(std::snprintf(b, sizeof b, "%lld", (long long)sqlite3_column_int64(st, col))));
}

void putFixed(std::string& out, double v, int decimals)
{
    char b[64];
    int n = std::snprintf(b, sizeof b, "%.*f", decimals, v);
    // The list is written with decimal commas: 1.459 with three decimals becomes "1,459". No
    // grouping is added.
    if (char* point = std::strchr(b, '.'))
        *point = ',';
    out.append(b, size_t(n));
}

void putDecimal(std::string& out, sqlite3_stmt* st, int col, int decimals, double factor = 1)
{
    // `factor` scales the stored number before it is rounded to `decimals`; NULL gives an empty
    // field, not "0,00".
    if (sqlite3_column_type(st, col) != SQLITE_NULL)
        putFixed(out, sqlite3_column_double(st, col) * factor, decimals);
}

void putDate(std::string& out, double serial)
{
    long long days = (long long)serial;
    // The fraction of the day is rounded to whole seconds, which can reach 86400 just before
    // midnight; the carry below then moves to the next day instead of printing 24:00:00.
    long long seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    int y;
    unsigned m, d;
    // Serial 25569 is 01.01.1970, so 42005.5 becomes day 16436 and prints as "01.01.2015
    // 12:00:00". At exactly midnight the time is left out.
    civilFromDays(days - 25569, y, m, d);
    char b[40];
    int n = std::snprintf(b, sizeof b, "%02u.%02u.%04d", d, m, y);
    if (seconds)
        n += std::snprintf(b + n, sizeof b - size_t(n), " %02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                           seconds % 60);
    out.append(b, size_t(n));
}

// The list's query stepped by SQLite, the same file written with plain C formatting.
// Returns the number of lines.
int BareLoop(sqlite3* h, const QString& sql, const QString& path)
{
    // Grade numbers by lower-cased name, read once ahead of the loop so that no row needs a second
    // query. If two names differ only in case, emplace keeps the number read first.
    std::unordered_map<std::string, std::string> grades;
    {
        sqlite3_stmt* g = nullptr;
        Check(sqlite3_prepare_v2(h, "SELECT Nr, Bezeichnung FROM Sorten", -1, &g, nullptr), h);
        while (sqlite3_step(g) == SQLITE_ROW) {
            std::string name = reinterpret_cast<const char*>(sqlite3_column_text(g, 1));
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            grades.emplace(name, std::to_string(sqlite3_column_int64(g, 0)));
        }
        sqlite3_finalize(g);
    }
    FILE* file = std::fopen(qPrintable(path), "wb");
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    Check(sqlite3_prepare_v2(h, text.constData(), -1, &st, nullptr), h);
    // Columns are found by name, so the order in the list's query does not matter. A missing one
    // ends the benchmark, as the two files could not be compared without it.
    const auto col = [st](const char* name) {
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            if (std::strcmp(sqlite3_column_name(st, i), name) == 0)
                return i;
        std::fprintf(stderr, "no column %s\n", name);
        std::exit(2);
    };
    const int nr = col("Nr"), datum = col("Datum"), station = col("Station"), status = col("Status"),
              sorte = col("Sorte"), menge = col("Menge"), km = col("KM-Stand"), pptr = col("PPtr"), fptr = col("FPtr"),
              personal = col("Personal"), fahrzeug = col("Fahrzeug"), preis = col("Preis"),
              verbrauch = col("Verbrauch"), schnitt = col("Schnitt"), kmDiff = col("KM"), rabatt = col("Rabatt"),
              preisL = col("Preis/L"), overflow = col("#Overflow");
    // Every title, the last included, is followed by a tab, and so is every field below; the
    // comparison is byte for byte, so this has to stay as the export writes it.
    std::string out = "Nr\tDatum\tStation\tStatus\tSorte\tSortenNr\tMenge\tKM-Stand\tPPtr\tFPtr\tPersonal\tFahrzeug\t"
                      "Preis\tVerbrauch\tSchnitt\tKM\tRabatt\tPreis/L\t\r\n";
    // Starts at 1 because the header counts as a line.
    int lines = 1;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        putInt(out, st, nr), out += '\t';
        putDate(out, sqlite3_column_double(st, datum)), out += '\t';
        putText(out, st, station), out += '\t';
        putText(out, st, status), out += '\t';
        putText(out, st, sorte), out += '\t';
        // SortenNr is no column of the query but looked up from the grade's name; an unknown or
        // NULL grade leaves the field empty.
        if (const unsigned char* g = sqlite3_column_text(st, sorte)) {
            std::string name = reinterpret_cast<const char*>(g);
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            const auto it = grades.find(name);
            if (it != grades.end())
                out += it->second;
        }
        out += '\t';
        // Menge is stored in hundredths: 2037 is written as "20,37".
        putDecimal(out, st, menge, 2, 0.01), out += '\t';
        putInt(out, st, km), out += '\t';
        putInt(out, st, pptr), out += '\t';
        putInt(out, st, fptr), out += '\t';
        putText(out, st, personal), out += '\t';
        putText(out, st, fahrzeug), out += '\t';
        putDecimal(out, st, preis, 2), out += '\t';
        putDecimal(out, st, verbrauch, 2), out += '\t';
        // An overflow text shares the field with Schnitt, set before it and parted by a space, so
        // no tab follows here.
        if (sqlite3_column_type(st, overflow) != SQLITE_NULL)
            putText(out, st, overflow), out += ' ';
        putDecimal(out, st, schnitt, 2), out += '\t';
        putInt(out, st, kmDiff), out += '\t';
        putInt(out, st, rabatt), out += '\t';
        putDecimal(out, st, preisL, 3), out += '\t';
        out += "\r\n";
        ++lines;
        // Writing in blocks of about 64 KB keeps the buffer small however many rows there are; the
        // rest goes out after the loop.
        if (out.size() >= 64 * 1024) {
            std::fwrite(out.data(), 1, out.size(), file);
            out.clear();
        }
    }
    // The loop ends on any result but a row. Only SQLITE_DONE is the regular end; an error stops
    // the benchmark here instead of passing off a short file as complete.
    Check(rc, h);
    sqlite3_finalize(st);
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
    return lines;
}

QByteArray HashOf(const QString& path)
{
    // The file is hashed through the device, not loaded whole. An unreadable file gives an empty
    // result, which main must test for, since two of them would compare equal.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

const char* Verdict(bool met) { return met ? "met" : "not met"; }

} // namespace

int main(int argc, char* argv[])
{
    // The size option has to be taken out first, as DatabaseArgument reads argv[1] as the
    // database. Generating forks, and so comes before the QApplication exists.
    const int fuellings = TakeFuellings(argc, argv);
    const QString path = DatabaseArgument(argc, argv, fuellings);
    if (!EnsureGenerated(path, fuellings))
        return 2;

    // Qt picks its platform when the QApplication is constructed, so this must precede it. A
    // platform set from outside is kept; otherwise no display is needed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    UseProgramRegionalSettings();
    // The process number in the name keeps parallel runs apart and the user's own settings out of
    // the measurement.
    Shell::IniFilePath = QDir::temp().filePath(QStringLiteral("quorvel_export_bench_%1.ini").arg(getpid()));
    QFile::remove(Shell::IniFilePath);
    Shell::MainDatabase = jet::Database::open(path);
    QStringList messages;
    // Nobody is there to answer, so every prompt gets Ok; the texts are kept and printed with the
    // results, where an unexpected message shows up.
    Prompt::setHandler([&](const Prompt::Request& r) {
        messages << r.text;
        return Prompt::Answer::Ok;
    });

    // every fuelling in the list, in its own order
    frmTankDaten list;
    list.txtVon->clear();
    list.txtBis->clear();
    list.CreateSQLFromDate();
    list.CreateWindowContent();
    // Taken from the list after its dates are cleared, so that the bare loop steps the very query
    // the list is built on.
    const QString sql = list.BuildSQL();
    const int rows = list.datDaten->recordset().RecordCount();

    const QString exported = QDir::temp().filePath(QStringLiteral("quorvel_export_bench_%1.csv").arg(getpid()));
    const QString bare = QDir::temp().filePath(QStringLiteral("quorvel_export_bench_%1_bare.csv").arg(getpid()));
    // The dialog is set up once, outside the timing; each round measures only the click that
    // writes the file.
    frmTDatei dialog(list, &list);
    dialog.FelderErzeugen();
    dialog.txtDatei->setText(exported);

    int lines = 0;
    // No preparation between the runs is needed, because the bare loop opens its file with "wb"
    // and starts it afresh. `lines` keeps the count of the last round.
    const Interleaved timed = RunInterleaved(
        Rounds(), [&] { dialog.btnErzeugen_Click(); }, [&] { lines = BareLoop(Shell::MainDatabase.handle(), sql, bare); });
    // Compares what the last round left behind; the second test keeps two unreadable files from
    // counting as equal.
    const bool same = HashOf(exported) == HashOf(bare) && !HashOf(bare).isEmpty();

    // The peak covers the whole process so far, the filled list and the bare loop included, but
    // not a database generated in the child process.
    const double peakMb = PeakKilobytes() / 1024.0;
    std::printf("query:                   %s\n", qPrintable(sql));
    std::printf("fuellings in the list:   %d, boxes %d, lines of the bare loop %d\n", rows, int(dialog.FieldCount), lines);
    std::printf("messages:                %s\n", qPrintable(messages.join(QStringLiteral(" / "))));
    std::printf("same bytes:              %s (%lld bytes)\n", same ? "yes" : "NO", QFileInfo(exported).size());
    ReportInterleaved("export:", timed, 1.5);
    std::printf("peak memory:             %.1f MB (target 200 MB: %s)\n", peakMb, Verdict(peakMb < 200));
    Figure("export.program", timed.programMedian(), "s");
    Figure("export.bare", timed.bareMedian(), "s");
    Figure("export.ratio", timed.ratioMedian(), "x");
    Figure("export.cpu_ratio", timed.cpuRatioMedian(), "x");
    Figure("export.peak", peakMb, "MB");
    QFile::remove(exported);
    QFile::remove(bare);
    QFile::remove(Shell::IniFilePath);
    Shell::MainDatabase.Close();
    return 0;
}
