#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

struct tagLISTFILL;

// One filter: the query of its records and a copy count per key value.
struct tagRECORDFILTER {
    QString condition;               // the whole query text, with its sort
    QMap<QString, qint32> quantities; // key value (exact) to copies of that record
};

// Named filters; names match exactly. The drop list holds names that are
// taken out of the list when it is saved. The list owns its records: each
// list holds its own copy of a filter entered in both.
class CFilterList {
public:
    CFilterList() = default;
    CFilterList(const CFilterList&) = delete;
    CFilterList& operator=(const CFilterList&) = delete;

    // Adds the filters of the filter file; a name read again replaces the
    // first record. A missing file changes nothing; a damaged one keeps what
    // was read before the fault, is reported and is not written back.
    void Load();
    // Writes the list to the filter file (the drop list applied first), or
    // deletes the file when the list is empty.
    void Save();
    // The no-filter entry (string 63321) when asked and the list is not
    // empty, then every name; answers the number of entries.
    int FillCombo(tagLISTFILL& fill, bool withNone) const;

    const tagRECORDFILTER* Lookup(const QString& name) const;
    tagRECORDFILTER* Lookup(const QString& name);
    // Enters a copy of the filter under the name, replacing any record of it.
    void SetAt(const QString& name, const tagRECORDFILTER& filter);
    bool RemoveKey(const QString& name);
    void RemoveAll();
    int GetCount() const { return int(m_map.size()); }
    bool IsEmpty() const { return m_map.empty(); }
    QStringList GetNames() const;

    // Puts the name at the front of the drop list.
    void AddToDropList(const QString& name) { m_dropList.prepend(name); }
    const QStringList& GetDropList() const { return m_dropList; }
    // The file was read whole (or was missing), so saving may replace it.
    bool IsFileComplete() const { return m_fileComplete; }

private:
    std::map<QString, std::unique_ptr<tagRECORDFILTER>> m_map;
    QStringList m_dropList;
    bool m_fileComplete = true;
};

// The saved filters, written back at exit, and the working filters of this
// run (the saved ones and the print lists accepted unsaved).
extern CFilterList g_FilterList;
extern CFilterList g_FilterList2;
