#pragma once

#include <QByteArray>
#include <QString>

// The memo file beside a dBASE table: the table's memo (M) fields hold only
// the number of the block where their text lies in it. dBASE III and IV keep
// their memos in a ".dbt", FoxPro in an ".fpt"; the table's first byte (its
// version) tells which the table was written for, the file found beside it
// which it has.

// The most bytes one memo may hold: as much as a memo value of the text
// driver (DbTextReader.cpp), which is all a label's field takes from a value.
inline constexpr qint64 kMaxDbaseMemoBytes = 65535;

// Whether a table of that version keeps its memos in an ".fpt" (FoxPro and
// Visual FoxPro) rather than a ".dbt".
bool DbaseVersionHasFptMemos(quint8 version);
// Whether the table whose first bytes (its header and field descriptors)
// these are has a memo field.
bool DbaseHasMemoFields(const QByteArray& header);

// What the reader says of a memo file that does not hold the table's memos
// (empty, cut short, another table's): both files by name, and why. Its
// start tells such a message from the reader's other ones.
QString DbaseMemoFileError(const QString& memo, const QString& table, const QString& why);
bool IsDbaseMemoFileError(const QString& text, const QString& memo, const QString& table);

// Reads memos from a memo file through its descriptor alone, never by a
// name: every block number and length is checked against the file's size.
class CDbaseMemoFile
{
public:
    // fd: the memo file's descriptor, kept by the caller, read at given
    // offsets; fpt: whether it is an ".fpt"; version: the table's first byte.
    // False, with why, where it is no memo file that can be read.
    bool Open(int fd, bool fpt, quint8 version, QString& why);
    // The memo a memo field's bytes (as the record holds them) point at: its
    // bytes, empty for a field of blanks or block 0. False, with why, for a
    // field or a memo that the file does not hold as its format writes it.
    bool Read(const QByteArray& field, QByteArray& memo, QString& why) const;

private:
    enum class Kind { kDbase3, kDbase4, kFoxPro };
    bool ReadAt(qint64 offset, qint64 length, QByteArray& bytes) const;
    bool ReadDbase3(qint64 offset, QByteArray& memo, QString& why) const;

    int m_fd = -1;
    Kind m_kind = Kind::kDbase3;
    quint8 m_version = 0;
    qint64 m_size = 0;
    qint64 m_blockSize = 512;
};
