#include "platform/FileSystems.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace FileSystems {
namespace {

Probe& probe()
{
    static Probe current;
    return current;
}

Probe& readOnlyProbe()
{
    static Probe current;
    return current;
}

// What statfs reports for every FUSE mount, whatever lies behind it.
constexpr unsigned long kFuseType = 0x65735546ul;

QString mountInfoText()
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    // the file has no size of its own to read up to: read it to its end
    return f.open(QIODevice::ReadOnly) ? QFile::decodeName(f.readAll()) : QString();
}

bool systemSaysNetwork(const QString& path)
{
    struct statfs info {};
    const QFileInfo file(path);
    const QString existing = file.exists() ? file.absoluteFilePath() : file.absolutePath();
    if (::statfs(QFile::encodeName(existing).constData(), &info) != 0)
        return false;
    if (isNetworkType(long(info.f_type)))
        return true;
    if (!isFuseType(long(info.f_type)))
        return false;
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    return isNetworkMountType(mountTypeOf(mountInfoText(), resolved.isEmpty() ? existing : resolved));
}

// A field of a mountinfo line as it was before the kernel escaped blanks, tabs, line breaks
// and backslashes in it ("\040").
QString unescaped(const QString& field)
{
    QString out;
    out.reserve(field.size());
    const auto octal = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('7'); };
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == QLatin1Char('\\') && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2])
            && octal(field[i + 3])) {
            out += QChar(((field[i + 1].unicode() - '0') << 6) | ((field[i + 2].unicode() - '0') << 3)
                         | (field[i + 3].unicode() - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Whether the mount point holds the path: the point itself, or the path lies below it.
bool holds(const QString& point, const QString& path)
{
    if (point == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == point || (path.startsWith(point) && path.at(point.size()) == QLatin1Char('/'));
}

} // namespace

bool isFuseType(long type)
{
    return (static_cast<unsigned long>(type) & 0xFFFFFFFFul) == kFuseType;
}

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

bool keepsOwnersAndModes(long type)
{
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0xEF53ul:       // ext2, ext3, ext4
    case 0x01021994ul:   // tmpfs
    case 0x858458F6ul:   // ramfs
    case 0x58465342ul:   // XFS
    case 0x9123683Eul:   // Btrfs
    case 0xF2F52010ul:   // F2FS
    case 0x3153464Aul:   // JFS
    case 0x52654973ul:   // ReiserFS
    case 0x2FC12FC1ul:   // ZFS
    case 0xCA451A4Eul:   // bcachefs
    case 0x3434ul:       // NILFS
    case 0x794C7630ul:   // overlayfs (over one of these)
    case 0xF15Ful:       // eCryptfs (over one of these)
        return true;
    default:
        return false;
    }
}

bool keepsNoOwnersAndModes(long type)
{
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0x4D44ul:       // FAT (msdos, vfat)
    case 0x2011BAB0ul:   // exFAT
        return true;
    default:
        return false;
    }
}

bool isNetworkMountType(const QString& type)
{
    // Each of these reaches another computer (a server, a cloud store, a cluster). A FUSE
    // file system not named here is taken for what most are: a local disk seen another way
    // (bindfs, mergerfs, ntfs-3g, an archive or an encrypted folder).
    static const QSet<QString> network = {
        // FUSE clients of network and cloud stores, by the name after "fuse."
        QStringLiteral("sshfs"), QStringLiteral("rclone"), QStringLiteral("s3fs"), QStringLiteral("gcsfuse"),
        QStringLiteral("davfs"), QStringLiteral("glusterfs"), QStringLiteral("cephfs"), QStringLiteral("ceph-fuse"),
        QStringLiteral("ceph"), QStringLiteral("curlftpfs"), QStringLiteral("goofys"), QStringLiteral("geesefs"),
        QStringLiteral("blobfuse"), QStringLiteral("blobfuse2"), QStringLiteral("juicefs"), QStringLiteral("seaweedfs"),
        QStringLiteral("mfs"), QStringLiteral("moosefs"), QStringLiteral("lizardfs"), QStringLiteral("smbnetfs"),
        QStringLiteral("fuse-nfs"), QStringLiteral("afpfs"), QStringLiteral("httpfs"), QStringLiteral("httpdirfs"),
        QStringLiteral("webdavfs"), QStringLiteral("onedriver"), QStringLiteral("google-drive-ocamlfuse"),
        QStringLiteral("ossfs"), QStringLiteral("s3ql"), QStringLiteral("mountpoint-s3"), QStringLiteral("xtreemfs"),
        // the desktops' mounts of remote places (SMB, SFTP, WebDAV, FTP)
        QStringLiteral("gvfsd-fuse"), QStringLiteral("kio-fuse"),
        // the kernel's own network file systems, as mountinfo names them
        QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("cifs"), QStringLiteral("smb3"),
        QStringLiteral("smbfs"), QStringLiteral("9p"), QStringLiteral("afs"), QStringLiteral("ncpfs"),
        QStringLiteral("coda"), QStringLiteral("lustre"), QStringLiteral("gfs2"), QStringLiteral("ocfs2"),
        QStringLiteral("beegfs"), QStringLiteral("gpfs"), QStringLiteral("orangefs"), QStringLiteral("pvfs2"),
    };
    QString name = type.trimmed().toLower();
    if (name.startsWith(QLatin1String("fuse.")))
        name.remove(0, 5);
    return network.contains(name);
}

QString mountTypeOf(const QString& mountInfo, const QString& path)
{
    QString best;
    QString type;
    bool found = false;
    for (const QString& line : mountInfo.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // id, parent, device, root, mount point, options, optional fields ..., "-", type, source, options
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const qsizetype dash = fields.indexOf(QStringLiteral("-"), 6);
        if (fields.size() < 6 || dash < 0 || dash + 1 >= fields.size())
            continue;
        const QString point = unescaped(fields[4]);
        if (!holds(point, path) || (found && point.size() < best.size()))
            continue;
        best = point;
        type = unescaped(fields[dash + 1]);
        found = true;
    }
    return type;
}

bool onNetwork(const QString& path)
{
    return probe() ? probe()(path) : systemSaysNetwork(path);
}

Probe setProbe(Probe replacement)
{
    return std::exchange(probe(), std::move(replacement));
}

bool onReadOnlyMedium(const QString& path)
{
    if (readOnlyProbe())
        return readOnlyProbe()(path);
    // Looked at through a descriptor that reads nothing: closing one that opened the file would
    // drop every lock the engine holds on it in this process, where it has the database open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct statvfs medium {};
    const bool readOnly = ::fstatvfs(fd, &medium) == 0 && (medium.f_flag & ST_RDONLY) != 0;
    ::close(fd);
    return readOnly;
}

Probe setReadOnlyProbe(Probe replacement)
{
    return std::exchange(readOnlyProbe(), std::move(replacement));
}

} // namespace FileSystems
