#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "platform/Archive.h"

// The class library's array records that the script variables store: a count,
// then every entry (texts, 32-bit or 16-bit integers).
inline void WriteStringArray(CArchive& ar, const QStringList& texts)
{
    ar.WriteCount(quint32(texts.size()));
    for (const QString& text : texts)
        ar.WriteString(text);
}

inline QStringList ReadStringArray(CArchive& ar)
{
    const quint32 count = ar.ReadCount(1);
    QStringList texts;
    texts.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i)
        texts << ar.ReadString();
    return texts;
}

inline void WriteIntArray(CArchive& ar, const std::vector<int>& values)
{
    ar.WriteCount(quint32(values.size()));
    for (int v : values)
        ar.WriteInt32(v);
}

inline std::vector<int> ReadIntArray(CArchive& ar)
{
    const quint32 count = ar.ReadCount(4);
    std::vector<int> values;
    values.reserve(count);
    for (quint32 i = 0; i < count; ++i)
        values.push_back(ar.ReadInt32());
    return values;
}

inline void WriteWordArray(CArchive& ar, const std::vector<quint16>& values)
{
    ar.WriteCount(quint32(values.size()));
    for (quint16 v : values)
        ar.WriteUInt16(v);
}

inline std::vector<quint16> ReadWordArray(CArchive& ar)
{
    const quint32 count = ar.ReadCount(2);
    std::vector<quint16> values;
    values.reserve(count);
    for (quint32 i = 0; i < count; ++i)
        values.push_back(ar.ReadUInt16());
    return values;
}
