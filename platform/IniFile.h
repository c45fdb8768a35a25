#pragma once

#include <QString>
#include <QStringList>

// A small editor of Windows profile files (".ini") that changes only what it
// is told: sections and keys are found ignoring case, as the Windows profile
// functions find them, and every other line (other sections, keys, comments,
// blank lines) keeps its text and place. The file is Windows-1252 with CR LF
// line ends and is written through a temporary file and a rename.
class CIniFile {
public:
    // Reads the file; a missing file reads as empty. False, with the error,
    // when the file exists but cannot be read or is beyond the size a
    // profile file may have.
    bool Load(const QString& path, QString* error = nullptr);
    bool Save(const QString& path, QString* error = nullptr) const;

    bool HasSection(const QString& section) const;
    bool HasKey(const QString& section, const QString& key) const;
    // The value as the profile functions give it: blanks around it removed
    // and one pair of enclosing quotes taken off; the default when missing.
    QString GetString(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    // The value with its blanks removed but its quotes kept.
    QString GetRawString(const QString& section, const QString& key) const;
    // Replaces the key's line in place, or adds the key at the end of its
    // section, or the section at the end of the file. False, with nothing
    // changed, for a text that would not read back as written: a line break,
    // a character that Windows-1252 cannot hold, a key with '=' or a section
    // name with ']'.
    bool SetString(const QString& section, const QString& key, const QString& value);

    // The file's text as it would be written.
    QByteArray ToBytes() const;

private:
    int FindSection(const QString& section) const;   // the header line, -1 when none
    int SectionEnd(int header) const;                 // the line after the section's last line
    int FindKey(int header, const QString& key) const; // the key's line, -1 when none

    QStringList m_lines;
};
