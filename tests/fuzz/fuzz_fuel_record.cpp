// A raw fuel record as a station sends it becomes one line of the fuel-data file in either
// operation mode, whatever its characters: nine fields with one blank between each.
#include "fuzz_support.h"
#include "link/fuel_records.h"
#include "shell/shell_state.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzSetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 512)
        return 0;
    QByteArray bytes = fuzzBytes(data, size);
    const bool atm = !bytes.isEmpty() && (bytes[0] & 1);
    bytes.remove(0, 1);
    Shell::ActiveOperationMode = atm ? QStringLiteral("ATM") : QString();
    QString raw = Cp1252::decode(bytes);
    const QString line = ConvertFuelRecord(raw);
    FUZZ_CHECK(raw == line);
    FUZZ_CHECK(line.count(QLatin1Char(' ')) >= 8);
    return 0;
}
