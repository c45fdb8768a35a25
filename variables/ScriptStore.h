#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>

class QComboBox;

// The macro scripts shared by all labels, by name, kept in "Quorvane.mss" of
// the data folder. Names compare exactly (case counts: ABC and abc are two
// scripts). Besides the operator's scripts it holds, while their label is
// open, the scripts that combination variables generate ("COMB" and a number).
class CScriptStore {
public:
    CScriptStore() = default;
    CScriptStore(const CScriptStore&) = delete;
    CScriptStore& operator=(const CScriptStore&) = delete;

    // Adds the scripts of the store file; a script already present is
    // replaced. A missing file is an empty store, without a message. A file
    // that does not read to its end is reported, the scripts before the fault
    // are kept, and the file is copied beside itself (".bak") before it is
    // next written over. False when the file did not read completely.
    bool Load();
    // Writes the store file, or deletes it when the store is empty. A failure
    // is reported; false then.
    bool Save();

    // The source of the script, or an empty text when there is none.
    QString Lookup(const QString& name) const;
    bool Contains(const QString& name) const { return m_scripts.count(name) > 0; }
    // Adds the script, or replaces the source of the script of that name.
    void SetAt(const QString& name, const QString& source) { m_scripts[name] = source; }
    // Removes the script; false when there is none.
    bool RemoveKey(const QString& name) { return m_scripts.erase(name) > 0; }
    void RemoveAll();
    int GetCount() const { return int(m_scripts.size()); }
    bool IsEmpty() const { return m_scripts.empty(); }
    // The names in the store's order (the order of the file).
    QStringList GetNames() const;
    // The first of prefix + "%03d" for n = 0, 1, ... up to the last number
    // that the store does not hold; empty when every one is taken.
    QString FirstFreeName(const QString& prefix, int last) const;

    // Fills the box with the script names and selects the first that begins
    // with the name (ignoring case); answers the count. (Built with the widgets.)
    int FillCombo(QComboBox* combo, const QString& name) const;

    // The file's bytes for the scripts: the count, then each name and source.
    QByteArray Serialize() const;
    static QString GetFilePath();

private:
    std::map<QString, QString> m_scripts;
    // The bytes of a file that loaded only partly, kept before the next save.
    QByteArray m_damaged;
    // The damaged file's permissions, which its backup never passes.
    unsigned m_damagedMode = 0;
    bool m_keepDamaged = false;
};

extern CScriptStore g_ScriptStore;
