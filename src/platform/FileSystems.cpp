#include "platform/FileSystems.h"

#include <QFile>
#include <QFileInfo>

#include <sys/vfs.h>
#include <utility>

namespace FileSystems {
namespace {

Probe& probe()
{
    static Probe current;
    return current;
}

bool systemSaysNetwork(const QString& path)
{
    struct statfs info {};
    const QFileInfo file(path);
    const QString existing = file.exists() ? file.absoluteFilePath() : file.absolutePath();
    if (::statfs(QFile::encodeName(existing).constData(), &info) != 0)
        return false;
    return isNetworkType(long(info.f_type));
}

} // namespace

bool isNetworkType(long type)
{
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0x6969ul:       // NFS
    case 0x517Bul:       // SMB
    case 0xFF534D42ul:   // CIFS
    case 0xFE534D42ul:   // SMB2
    case 0x564Cul:       // NCP (NetWare)
    case 0x73757245ul:   // Coda
    case 0x5346414Ful:   // AFS
    case 0x6B414653ul:   // kAFS
    case 0x00C36400ul:   // Ceph
    case 0x01021997ul:   // 9P
    case 0x01161970ul:   // GFS2
    case 0x7461636Ful:   // OCFS2
    case 0x0BD00BD0ul:   // Lustre
        return true;
    default:
        return false;
    }
}

bool onNetwork(const QString& path)
{
    return probe() ? probe()(path) : systemSaysNetwork(path);
}

Probe setProbe(Probe replacement)
{
    return std::exchange(probe(), std::move(replacement));
}

} // namespace FileSystems
