#pragma once
#include <QString>
#include <functional>

// Where a file lies, as far as the program cares: on a disk of this computer, or on a network
// file system (NFS, SMB/CIFS and the like) that other computers may reach as well. SQLite's
// write-ahead log shares memory between the copies that use a database; copies on different
// computers share none, and would damage the database together.
namespace FileSystems {

// Whether the path (or, for a file not there yet, its folder) lies on a network file system.
bool onNetwork(const QString& path);

// Whether a file system type as statfs() reports it (f_type) is a network file system.
bool isNetworkType(long type);

// Whether a file system type as statfs() reports it (f_type) keeps for every file and folder
// the owner and the mode it was made with, so that what it shows of them is what was made:
// the disk and memory file systems of Linux itself. Sticks and shares are not among them,
// whatever they keep (FAT, exFAT and NTFS, FUSE, SMB/CIFS, NFS): each may show one owner and
// mode for everything, as the mount says.
bool keepsOwnersAndModes(long type);

// Whether a file system type as statfs() reports it (f_type) keeps no owner and mode of its own
// for any file, however it is mounted: FAT and exFAT show the mount's for everything. Which of
// the others keep them (FUSE, NTFS, shares) only a file made there can tell.
bool keepsNoOwnersAndModes(long type);

// Whether a file system type as statfs() reports it (f_type) is FUSE, whatever lies behind it.
bool isFuseType(long type);

// FUSE (statfs says only "FUSE") carries local and network file systems alike; the system's
// table of mounts names which one: "fuse.sshfs", "fuse.rclone", "fuseblk" (a disk through
// ntfs-3g) ... Whether such a type, as /proc/self/mountinfo gives it, reaches another computer.
bool isNetworkMountType(const QString& type);

// The file system type of the mount that holds the path (absolute, links resolved): the mount
// point that is the longest leading part of the path, the later mount where two share a point
// (it covers the earlier one). mountInfo is the text of /proc/self/mountinfo; mount points in
// it are written with octal escapes ("\040" a blank). Empty when no mount holds the path.
QString mountTypeOf(const QString& mountInfo, const QString& path);

// Replaces the answer of onNetwork (tests); an empty probe restores the system's. Returns the
// previous one.
using Probe = std::function<bool(const QString& path)>;
Probe setProbe(Probe probe);

// Whether the file at path lies on a medium nobody can write (a CD, a file system mounted
// read-only), as the system says of the file's own descriptor (ST_RDONLY): a thing no other
// user can arrange. A folder or a file that only denies writing is no such medium: whoever
// may change its rights may write it again. False where the file cannot be opened.
bool onReadOnlyMedium(const QString& path);
// Replaces the answer of onReadOnlyMedium (tests stand in for a CD); an empty probe restores the
// system's. Returns the previous one.
Probe setReadOnlyProbe(Probe probe);

} // namespace FileSystems
