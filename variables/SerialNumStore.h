#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class QComboBox;

// One named counter: the next number to print and its id (51 to 61), which the
// file keeps and nothing else uses.
struct tagSERIALNUM {
    QString value;
    qint32 id = 0;
};

// The named counters shared by all labels, kept in "Quorvane.sns" of the data
// folder. Names compare exactly (case counts); at most 999 counters.
//
// Several programs may share one data folder. Every write of the file happens
// under a lock beside it ("Quorvane.sns.lock") and starts from what the file
// holds then: a counter that this program has not changed since it last read
// or wrote the file takes the file's value, and counters that another program
// added stay. So one program's save never puts back a number that another has
// already printed.
class CSerialNumStore {
public:
    static constexpr int kMaxCounters = 999;
    static constexpr quint16 kFormat = 602;

    CSerialNumStore() = default;
    CSerialNumStore(const CSerialNumStore&) = delete;
    CSerialNumStore& operator=(const CSerialNumStore&) = delete;
    ~CSerialNumStore();

    // Adds the counters of the store file of the data folder, or of the file of
    // that name in the given folder; a counter already present is replaced. A
    // missing file is an empty store. A damaged file is reported, its counters
    // before the fault are kept, and it is copied beside itself (".bak") before
    // it is next written over. False when the file did not read completely.
    bool Load(const QString& folder = QString());
    // Writes the store file of the data folder, or deletes it when the store is
    // empty; a file that already holds the store is left alone. A failure is
    // reported; false then.
    bool Save();

    // Replaces the value of the counter, or adds the counter with a free id;
    // false when it is new and 999 counters exist.
    bool SetValue(const QString& name, const QString& value);
    // Removes the counter; false when there is none.
    bool Remove(const QString& name);
    void RemoveAll();
    // The lowest id from 51 to 60 that no counter holds, else 61.
    int GetFreeId() const;
    // Adds a copy of every counter of the other store whose name is not present.
    void Merge(const CSerialNumStore& other);
    // Fills the box with the counter names and selects the first that begins
    // with the name (ignoring case), else the first; answers the count. (Built
    // with the widgets.)
    int FillCombo(QComboBox* combo, const QString& name) const;

    // The counter of exactly that name, or none.
    tagSERIALNUM* Lookup(const QString& name) const;
    int GetCount() const { return int(m_counters.size()); }
    bool IsEmpty() const { return m_counters.empty(); }
    // The names in the order of the file.
    QStringList GetNames() const;

    // Changes one counter in the file at once, under the file's lock: update
    // receives the counter's value in the file now and the value this program
    // last read from or wrote to the file for it (each empty when absent) and
    // answers the value to write. The file is written with the other counters
    // as it holds them, and this store takes the value. False when the lock or
    // the write fails; the caller reports it (ErrorText says why).
    using CounterUpdate = std::function<QString(const QString& inFile, const QString& lastSynced)>;
    bool UpdateCounter(const QString& name, const CounterUpdate& update);
    QString ErrorText() const { return m_error; }

    // The store file of the data folder, or the file of that name in the folder.
    static QString GetFilePath(const QString& folder = QString());

private:
    using Map = std::map<QString, std::unique_ptr<tagSERIALNUM>>;
    struct FileContents {
        Map counters;
        bool exists = false;
        bool complete = true;
        QString fault;
        QByteArray bytes;
        // The file's permissions, which its backup never passes.
        unsigned mode = 0;
    };
    static FileContents ReadFile(const QString& path);
    static QByteArray Serialize(const Map& counters);
    static int FreeIdIn(const Map& counters);
    // What a save writes over the file read: this store's counters, with the
    // file's value of each that another program moved on and this one did not
    // change, and the counters that another program added.
    Map MergedWith(const FileContents& read) const;
    // Writes the counters, or deletes the file when there are none, keeping a
    // damaged file first; the caller holds the lock.
    bool WriteLocked(const FileContents& read, const Map& counters);
    void TakeSynced(const Map& counters);

    Map m_counters;
    // What this program last read from or wrote to its data folder's file.
    std::map<QString, QString> m_synced;
    QString m_error;
};

extern CSerialNumStore g_SerialNumStore;
