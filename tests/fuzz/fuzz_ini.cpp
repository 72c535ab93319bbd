// The INI file: whatever a file held before, a setting written into it reads back as the
// reader gives any stored value (blanks around it dropped, surrounding quotes dropped, at
// most 79 characters, the default when empty), and a second setting written beside it
// leaves the first as it was.
#include "fuzz_support.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>

namespace {

// A section or key name as a person or the program writes one: no line end, no brackets or
// "=", not a comment, no blanks around it.
QString plainName(const QByteArray& bytes)
{
    QString name;
    for (QChar c : Cp1252::decode(bytes.left(40)))
        if (c.unicode() >= 32 && c != QLatin1Char('[') && c != QLatin1Char(']') && c != QLatin1Char('=')
            && c != QLatin1Char(';'))
            name += c;
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Quorvel") : name;
}

// A value as it can be written: anything but a line end.
QString plainValue(const QByteArray& bytes)
{
    QString value = Cp1252::decode(bytes.left(200));
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    return value;
}

// Each letter in the other case where that is one letter again ("ß" has no upper-case
// letter of its own in the code page: "SS" would be another name).
QString otherCase(QString name)
{
    for (QChar& c : name) {
        const QChar swapped = c.isUpper() ? c.toLower() : c.toUpper();
        if (swapped.toCaseFolded() == c.toCaseFolded())
            c = swapped;
    }
    return name;
}

QString asRead(QString v, const QString& defaultValue)
{
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    if (v.isEmpty())
        v = defaultValue;
    return v.left(79);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzSetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    const QList<QByteArray> parts = fuzzParts(fuzzBytes(data, size), 5);
    const QString path = QDir(fuzzDir().path()).filePath(QStringLiteral("Quorvel.INI"));
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(parts[0]); // what the file held before
    f.close();

    const QString section = plainName(parts[1]);
    const QString key = plainName(parts[2]);
    const QString value = plainValue(parts[3]);
    const QString otherKey = key + QStringLiteral("2");
    const QString otherValue = plainValue(parts[4]);
    const QString none = QStringLiteral("<kein Wert>");

    FUZZ_CHECK(IniFile::writeString(section, key, value, path));
    FUZZ_CHECK(IniFile::getString(section, key, none, path) == asRead(value, none));
    // the same names in other letter case find the same setting
    FUZZ_CHECK(IniFile::getString(otherCase(section), otherCase(key), none, path)
               == IniFile::getString(section, key, none, path));

    FUZZ_CHECK(IniFile::writeString(section, otherKey, otherValue, path));
    FUZZ_CHECK(IniFile::getString(section, otherKey, none, path) == asRead(otherValue, none));
    FUZZ_CHECK(IniFile::getString(section, key, none, path) == asRead(value, none));
    return 0;
}
