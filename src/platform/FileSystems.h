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

// Replaces the answer of onNetwork (tests); an empty probe restores the system's. Returns the
// previous one.
using Probe = std::function<bool(const QString& path)>;
Probe setProbe(Probe probe);

} // namespace FileSystems
