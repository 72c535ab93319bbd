#pragma once
#include "support/FileBytes.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <gtest/gtest.h>

// Garbage over the first page of the free list of a database that has free pages (rows deleted):
// the data stay readable, but the file is damaged, and a compaction (which leaves free pages
// behind) mends it.
inline void DamageFreeList(const QString& path)
{
    QByteArray bytes = FileBytes(path);
    ASSERT_GT(bytes.size(), 100);
    const int pageSize = qFromBigEndian<quint16>(bytes.constData() + 16);
    const quint32 trunk = qFromBigEndian<quint32>(bytes.constData() + 32);
    ASSERT_NE(trunk, 0u);
    bytes.replace(qsizetype(trunk - 1) * pageSize, pageSize, QByteArray(pageSize, '\xAB'));
    PutFile(path, bytes);
}
