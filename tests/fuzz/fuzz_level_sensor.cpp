// The level sensors: a sensor's answer as the station hands it over, and the stored setting
// of a sensor from the INI file. Each is read or refused with its documented exception, and
// the content shown from them is a number or "Überfüllt".
#include "fuzz_support.h"
#include "stock/level_sensors.h"

#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzSetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QList<QByteArray> parts = fuzzParts(fuzzBytes(data, size), 2);
    // the reply data as the link gives it (at most 32 characters), the setting as the INI
    // file gives it (at most 79)
    const QString reply = Cp1252::decode(parts[0].left(32));
    const QString setting = Cp1252::decode(parts[1].left(79));

    std::optional<SensorReading> reading;
    try {
        reading = DecodeSensorReply(reply);
    } catch (const std::invalid_argument&) {
    }
    std::optional<LevelSensorSetting> sensor;
    try {
        sensor = ParseLevelSensorSetting(setting);
        FUZZ_CHECK(sensor->address >= 0 && sensor->address <= 255);
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
    if (!reading || !sensor)
        return 0;
    try {
        const double h = LevelFromRaw(reading->raw, sensor->density);
        const QString shown = TankContentText(*sensor, h);
        FUZZ_CHECK(!shown.isEmpty());
    } catch (const std::domain_error&) {
        FUZZ_CHECK(sensor->density == 0);
    }
    // the frame of a request for the sensor's address
    QString payload = setting.left(200);
    FUZZ_CHECK(!FrameSensorRequest(payload).isEmpty());
    return 0;
}
