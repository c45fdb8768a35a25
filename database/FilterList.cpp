/*
 * Holds named record filters, each a condition text and a table of numbers by key, and keeps them
 * in a list file with the extension .flf. Load and Save must agree field by field on the file's
 * layout, since it carries counts but no field marks. They also share m_fileComplete: a fault
 * while reading clears it, and Save then leaves the file alone. Lookups hand out pointers into the
 * map, which keeps ownership of the filters.
 */
#include "database/FilterList.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "database/ListFile.h"
#include "model/Helpers.h"
#include "platform/Archive.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

CFilterList g_FilterList;
CFilterList g_FilterList2;

namespace {
constexpr qint32 kFilterFileFormat = 602;
const QString kExtension = QStringLiteral(".flf");
}

void CFilterList::Load()
{
    ReadListFile(
        kExtension,
        [this](CArchive& ar) {
            // Steps past the format number that Save writes first; the reading below does not
            // depend on it.
            ar.ReadInt32();
            const quint32 count = ar.ReadUInt32();
            for (quint32 i = 0; i < count; ++i) {
                auto filter = std::make_unique<tagRECORDFILTER>();
                const QString name = ar.ReadString();
                filter->condition = ar.ReadString();
                const quint32 entries = ar.ReadUInt32();
                for (quint32 e = 0; e < entries; ++e) {
                    const QString key = ar.ReadString();
                    filter->quantities.insert(key, ar.ReadInt32());
                }
                // Stored once it is read to the end, so a fault in the middle of a filter drops
                // that one and keeps those before it. A repeated name replaces the earlier filter.
                m_map[name] = std::move(filter);
            }
        },
        [this](const QString& path, const CArchiveException& e) {
            // Writing back only what was read would lose the filters after the
            // fault: the file stays as it is for this session. Both lists read
            // the same file; the operator is told once.
            m_fileComplete = false;
            static QSet<QString> reported;
            if (!reported.contains(path)) {
                reported.insert(path);
                AppMessageBoxText(FormatResString(63475, {QDir::toNativeSeparators(path), QString::fromUtf8(e.what())}),
                                  MB_OK | MB_ICONWARNING);
            }
        });
}

void CFilterList::Save()
{
    if (!m_fileComplete)
        return;
    WriteListFile(
        kExtension, m_map.empty(),
        [this](CArchive& ar) {
            // Dropped names leave the map before its size is written; otherwise the count would
            // not match the filters that follow, and Load would read past them.
            for (const QString& name : m_dropList)
                m_map.erase(name);
            ar.WriteInt32(kFilterFileFormat);
            ar.WriteUInt32(quint32(m_map.size()));
            for (const auto& [name, filter] : m_map) {
                ar.WriteString(name);
                ar.WriteString(filter->condition);
                ar.WriteUInt32(quint32(filter->quantities.size()));
                for (auto it = filter->quantities.constBegin(); it != filter->quantities.constEnd(); ++it) {
                    ar.WriteString(it.key());
                    ar.WriteInt32(it.value());
                }
            }
        },
        [](const QString& path, const QString& error) {
            AppMessageBoxText(FormatResString(63476, {QDir::toNativeSeparators(path), error}), MB_OK | MB_ICONERROR);
        });
}

int CFilterList::FillCombo(tagLISTFILL& fill, bool withNone) const
{
    fill = tagLISTFILL();
    // Without filters the list stays empty even when withNone is set. Otherwise the returned count
    // includes that extra entry.
    if (m_map.empty())
        return 0;
    if (withNone)
        fill.Add(LoadResString(63321));
    for (const auto& entry : m_map)
        fill.Add(entry.first);
    return int(fill.entries.size());
}

const tagRECORDFILTER* CFilterList::Lookup(const QString& name) const
{
    // A missing name gives null. The pointer belongs to the map and ends when the filter is
    // replaced or removed.
    const auto it = m_map.find(name);
    return it == m_map.end() ? nullptr : it->second.get();
}

tagRECORDFILTER* CFilterList::Lookup(const QString& name)
{
    const auto it = m_map.find(name);
    return it == m_map.end() ? nullptr : it->second.get();
}

void CFilterList::SetAt(const QString& name, const tagRECORDFILTER& filter)
{
    // Stores a copy in a new object, so pointers looked up earlier under this name are no longer
    // valid. The copy is made before the old object is released, so the filter passed in may be
    // the stored one.
    m_map[name] = std::make_unique<tagRECORDFILTER>(filter);
}

bool CFilterList::RemoveKey(const QString& name) { return m_map.erase(name) > 0; }

void CFilterList::RemoveAll() { m_map.clear(); }

QStringList CFilterList::GetNames() const
{
    // The names come in the map's key order, the same order FillCombo uses.
    QStringList names;
    for (const auto& entry : m_map)
        names << entry.first;
    return names;
}
