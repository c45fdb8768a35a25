#pragma once

// A small table of parts, an article and a name a record, written as the
// files of the sources that are read whole: by the library the reader reads
// dBASE with, and by the tests' writer of Access files.
#include <QFile>
#include <QList>
#include <QString>

#include <utility>

#include <shapefil.h>

#include "tests/platform/JetFixture.h"

namespace partsfiles
{
// Article and name of each record.
using Rows = QList<std::pair<QString, QString>>;

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Written in place, fields ARTICLE and NAME.
inline bool WriteDbase(const QString& path, const Rows& rows)
{
    DBFHandle h = DBFCreate(QFile::encodeName(path).constData());
    if (!h)
        return false;
    bool ok = DBFAddNativeFieldType(h, "ARTICLE", 'C', 10, 0) == 0 && DBFAddNativeFieldType(h, "NAME", 'C', 20, 0) == 1;
    for (int i = 0; ok && i < rows.size(); ++i)
        ok = DBFWriteStringAttribute(h, i, 0, rows[i].first.toLatin1().constData())
            && DBFWriteStringAttribute(h, i, 1, rows[i].second.toLatin1().constData());
    DBFClose(h);
    return ok;
}

// The table (by default "Parts") keyed by its article, with the saved queries given.
inline bool WriteAccess(const QString& path, const Rows& rows, const QList<jetfixture::SavedQuery>& queries = {},
    const QString& table = QStringLiteral("Parts"))
{
    jetfixture::Table parts { table,
        { { QStringLiteral("Article"), jetfixture::kText, 20 }, { QStringLiteral("Name"), jetfixture::kText, 40 } },
        { QStringLiteral("Article") }, {} };
    for (const auto& [article, name] : rows)
        parts.rows.append({ article, name });
    return WriteBytes(path, jetfixture::BuildJet4File({ parts }, queries));
}

inline bool WriteAccessRows(const QString& path, const Rows& rows)
{
    return WriteAccess(path, rows);
}
} // namespace partsfiles
