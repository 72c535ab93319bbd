#include "platform/FileWrites.h"

#include <unistd.h>
#include <utility>

namespace FileWrites {
namespace {

Disk& realDisk()
{
    static Disk disk;
    return disk;
}

Disk* current = nullptr;

Disk& disk()
{
    return current ? *current : realDisk();
}

} // namespace

qint64 Disk::write(QFileDevice& file, const QByteArray& bytes)
{
    return file.write(bytes);
}

bool Disk::flush(QFileDevice& file)
{
    return file.flush();
}

bool Disk::sync(QFileDevice& file)
{
    return ::fsync(file.handle()) == 0;
}

bool write(QFileDevice& file, const QByteArray& bytes)
{
    return disk().write(file, bytes) == bytes.size();
}

bool flush(QFileDevice& file)
{
    return disk().flush(file);
}

bool sync(QFileDevice& file)
{
    return disk().flush(file) && disk().sync(file);
}

Disk* setDisk(Disk* replacement)
{
    return std::exchange(current, replacement);
}

} // namespace FileWrites
