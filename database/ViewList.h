#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

struct tagLISTFILL;

// Named views: an SQL statement under a name. Names match exactly (case
// matters), so two names that differ only in case are two views.
class CViewList {
public:
    CViewList() = default;
    CViewList(const CViewList& other) = default;
    // Empties this list and copies every view of the other.
    CViewList& operator=(const CViewList& other);

    // Every view name into the filler; answers the number of views.
    int FillListBox(tagLISTFILL& fill) const;
    // The name of the first view whose statement equals the text ignoring
    // case; empty when there is none.
    QString FindName(const QString& sql) const;

    // Adds the views of the view file; a name read again replaces the earlier
    // one. A missing file changes nothing; a damaged one keeps the views read
    // before the fault, is reported and is not written back this session.
    void Load();
    // Writes the list to the view file, or deletes the file when the list is
    // empty.
    void Save();

    bool Lookup(const QString& name, QString& sql) const;
    void SetAt(const QString& name, const QString& sql) { m_map.insert(name, sql); }
    bool RemoveKey(const QString& name) { return m_map.remove(name) > 0; }
    void RemoveAll() { m_map.clear(); }
    int GetCount() const { return int(m_map.size()); }
    bool IsEmpty() const { return m_map.isEmpty(); }
    QStringList GetNames() const { return m_map.keys(); }
    // The file was read whole (or was missing), so saving may replace it.
    bool IsFileComplete() const { return m_fileComplete; }

private:
    QMap<QString, QString> m_map;
    bool m_fileComplete = true;
};

// The views shared by all labels, loaded at start-up and written at exit.
extern CViewList g_ViewList;
