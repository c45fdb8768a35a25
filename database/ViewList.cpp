#include "database/ViewList.h"

#include <QDir>
#include <QFile>

#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "database/ListFile.h"
#include "model/Helpers.h"
#include "platform/Archive.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

CViewList g_ViewList;

namespace {
const QString kViewExtension = QStringLiteral(".vlf");
}

CViewList& CViewList::operator=(const CViewList& other)
{
    if (this != &other)
        m_map = other.m_map;
    return *this;
}

int CViewList::FillListBox(tagLISTFILL& fill) const
{
    fill = tagLISTFILL();
    for (auto it = m_map.constBegin(); it != m_map.constEnd(); ++it)
        fill.Add(it.key());
    return GetCount();
}

QString CViewList::FindName(const QString& sql) const
{
    for (auto it = m_map.constBegin(); it != m_map.constEnd(); ++it)
        if (it.value().compare(sql, Qt::CaseInsensitive) == 0)
            return it.key();
    return QString();
}

bool CViewList::Lookup(const QString& name, QString& sql) const
{
    const auto it = m_map.constFind(name);
    if (it == m_map.constEnd())
        return false;
    sql = it.value();
    return true;
}

void CViewList::Load()
{
    ReadListFile(
        kViewExtension,
        [this](CArchive& ar) {
            // Each view takes at least two bytes: two empty strings.
            const quint32 count = ar.ReadCount(2);
            for (quint32 i = 0; i < count; ++i) {
                const QString name = ar.ReadString();
                const QString sql = ar.ReadString();
                m_map.insert(name, sql);
            }
        },
        [this](const QString& path, const CArchiveException& e) {
            // Writing back only what was read would lose the views after the
            // fault: the file stays as it is for this session.
            m_fileComplete = false;
            ShowMessage({64500, FormatResString(64500, {QDir::toNativeSeparators(path), QString::fromUtf8(e.what())}), MB_OK | MB_ICONWARNING});
        });
}

void CViewList::Save()
{
    if (!m_fileComplete)
        return;
    WriteListFile(
        kViewExtension, m_map.isEmpty(),
        [this](CArchive& ar) {
            ar.WriteCount(quint32(m_map.size()));
            for (auto it = m_map.constBegin(); it != m_map.constEnd(); ++it) {
                ar.WriteString(it.key());
                ar.WriteString(it.value());
            }
        },
        [](const QString& path, const QString& error) {
            ShowMessage({64501, FormatResString(64501, {QDir::toNativeSeparators(path), error}), MB_OK | MB_ICONERROR});
        });
}
