#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <cerrno>
#include <initializer_list>
#include <sys/xattr.h>
#include <vector>

// POSIX ACLs as the system keeps them (extended attributes "system.posix_acl_access" and
// "system.posix_acl_default"), written and read without the acl tools, which a machine may lack.
namespace AccessAcl {

enum Tag : quint16 { kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20 };
inline constexpr quint32 kNoId = 0xFFFFFFFFu;

struct Entry {
    Tag tag;
    quint16 perm;   // rwx as the three lowest bits
    quint32 id = kNoId;
};

inline constexpr char kAccess[] = "system.posix_acl_access";
inline constexpr char kDefault[] = "system.posix_acl_default";

// The ACL of the entries, in the order the system wants them (by tag, then by id).
inline QByteArray make(std::initializer_list<Entry> entries)
{
    QByteArray acl(4 + 8 * qsizetype(entries.size()), '\0');
    qToLittleEndian<quint32>(2, acl.data());
    qsizetype at = 4;
    for (const Entry& e : entries) {
        qToLittleEndian<quint16>(e.tag, acl.data() + at);
        qToLittleEndian<quint16>(e.perm, acl.data() + at + 2);
        qToLittleEndian<quint32>(e.id, acl.data() + at + 4);
        at += 8;
    }
    return acl;
}

// Gives path the ACL (kAccess or kDefault); 0 or the system's error.
inline int give(const QString& path, const QByteArray& acl, const char* kind = kAccess)
{
    return ::setxattr(QFile::encodeName(path).constData(), kind, acl.constData(), size_t(acl.size()), 0) == 0 ? 0 : errno;
}

// The ACL of path (kAccess or kDefault); empty where it has none.
inline QByteArray of(const QString& path, const char* kind = kAccess)
{
    const QByteArray name = QFile::encodeName(path);
    const ssize_t size = ::getxattr(name.constData(), kind, nullptr, 0);
    if (size <= 0)
        return {};
    QByteArray acl(size, '\0');
    const ssize_t read = ::getxattr(name.constData(), kind, acl.data(), size_t(acl.size()));
    return read < 0 ? QByteArray() : acl.left(read);
}

// Takes the ACL (kAccess or kDefault) from path; true when it has none afterwards (also where
// the file system keeps none).
inline bool remove(const QString& path, const char* kind = kAccess)
{
    return ::removexattr(QFile::encodeName(path).constData(), kind) == 0 || errno == ENODATA || errno == EOPNOTSUPP;
}

// The entries of the ACL; none where it is empty or no ACL.
inline std::vector<Entry> entriesOf(const QByteArray& acl)
{
    std::vector<Entry> entries;
    if (acl.size() < 4 || (acl.size() - 4) % 8 != 0)
        return entries;
    for (qsizetype at = 4; at < acl.size(); at += 8)
        entries.push_back({Tag(qFromLittleEndian<quint16>(acl.constData() + at)),
                           quint16(qFromLittleEndian<quint16>(acl.constData() + at + 2) & 07),
                           qFromLittleEndian<quint32>(acl.constData() + at + 4)});
    return entries;
}

// The ACL as getfacl writes it ("user::rw- user:4242:rw- group::--- mask::rw- other::---").
inline QString text(const QByteArray& acl)
{
    if (acl.isEmpty())
        return QStringLiteral("(keine ACL)");
    QStringList entries;
    for (qsizetype at = 4; at + 8 <= acl.size(); at += 8) {
        const quint16 tag = qFromLittleEndian<quint16>(acl.constData() + at);
        const quint16 perm = qFromLittleEndian<quint16>(acl.constData() + at + 2);
        const quint32 id = qFromLittleEndian<quint32>(acl.constData() + at + 4);
        const QString kind = tag == kUserObj || tag == kUser   ? QStringLiteral("user")
                             : tag == kGroupObj || tag == kGroup ? QStringLiteral("group")
                             : tag == kMask                      ? QStringLiteral("mask")
                                                                 : QStringLiteral("other");
        const QString who = tag == kUser || tag == kGroup ? QString::number(id) : QString();
        entries << kind + QLatin1Char(':') + who + QLatin1Char(':') + QLatin1Char(perm & 4 ? 'r' : '-')
                       + QLatin1Char(perm & 2 ? 'w' : '-') + QLatin1Char(perm & 1 ? 'x' : '-');
    }
    return entries.join(QLatin1Char(' '));
}

} // namespace AccessAcl
