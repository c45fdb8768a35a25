#include "platform/IniFile.h"

#include <cerrno>

#include "platform/Ansi.h"
#include "platform/CheckedFile.h"
#include "platform/LocalPath.h"

namespace {
// A profile file is a few settings; anything larger is not one.
constexpr qint64 kMaxIniBytes = 4 * 1024 * 1024;

QString Blanked(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

// Whether the line is a section header, and its section name.
bool IsHeader(const QString& line, QString* name = nullptr)
{
    const QString t = Blanked(line);
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (name)
        *name = Blanked(t.mid(1, (close < 0 ? t.size() : close) - 1));
    return true;
}

bool IsComment(const QString& line)
{
    const QString t = Blanked(line);
    return t.startsWith(QLatin1Char(';'));
}

bool SplitKey(const QString& line, QString& key, QString& value)
{
    if (IsComment(line) || IsHeader(line))
        return false;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = Blanked(line.left(eq));
    value = Blanked(line.mid(eq + 1));
    return true;
}

bool Representable(const QString& text)
{
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0)))
        return false;
    return FromAnsi(ToAnsi(text)) == text;
}
}

bool CIniFile::Load(const QString& path, QString* error)
{
    m_lines.clear();
    // Opened once, without waiting, and read from what was opened: a FIFO or
    // a device in its place never holds the program.
    CCheckedFile file;
    QString why;
    FileRead read = file.Open(path, kMaxIniBytes, &why);
    if (read == FileRead::NotOpened && !file.Found())
        return true;
    QByteArray bytes;
    if (read == FileRead::Read)
        read = file.ReadAll(kMaxIniBytes, bytes);
    switch (read) {
    case FileRead::Read:
        break;
    case FileRead::NotOpened:
        if (error)
            *error = why.isEmpty() ? qt_error_string(EIO) : why;
        return false;
    case FileRead::NotRegular:
        if (error)
            *error = QStringLiteral("it is no regular file");
        return false;
    case FileRead::TooLarge:
        if (error)
            *error = QStringLiteral("the file is larger than %1 MB").arg(kMaxIniBytes / (1024 * 1024));
        return false;
    }
    QString text = FromAnsi(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_lines = text.split(QLatin1Char('\n'));
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    return true;
}

QByteArray CIniFile::ToBytes() const
{
    QByteArray out;
    for (const QString& line : m_lines) {
        out += ToAnsi(line);
        out += "\r\n";
    }
    return out;
}

bool CIniFile::Save(const QString& path, QString* error) const { return WriteFileAtomically(path, ToBytes(), error); }

int CIniFile::FindSection(const QString& section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        QString name;
        if (IsHeader(m_lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int CIniFile::SectionEnd(int header) const
{
    int i = header + 1;
    while (i < m_lines.size() && !IsHeader(m_lines[i]))
        ++i;
    return i;
}

int CIniFile::FindKey(int header, const QString& key) const
{
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        QString k;
        QString v;
        if (SplitKey(m_lines[i], k, v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool CIniFile::HasSection(const QString& section) const { return FindSection(section) >= 0; }

bool CIniFile::HasKey(const QString& section, const QString& key) const
{
    const int header = FindSection(section);
    return header >= 0 && FindKey(header, key) >= 0;
}

QString CIniFile::GetRawString(const QString& section, const QString& key) const
{
    const int header = FindSection(section);
    const int line = header < 0 ? -1 : FindKey(header, key);
    if (line < 0)
        return QString();
    QString k;
    QString v;
    SplitKey(m_lines[line], k, v);
    return v;
}

QString CIniFile::GetString(const QString& section, const QString& key, const QString& defaultValue) const
{
    if (!HasKey(section, key))
        return defaultValue;
    QString v = GetRawString(section, key);
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

bool CIniFile::SetString(const QString& section, const QString& key, const QString& value)
{
    if (!Representable(section) || !Representable(key) || !Representable(value) || section.contains(QLatin1Char(']'))
        || key.contains(QLatin1Char('=')) || Blanked(key).isEmpty() || Blanked(key) != key
        || Blanked(key).startsWith(QLatin1Char(';')) || Blanked(key).startsWith(QLatin1Char('['))
        || Blanked(section) != section)
        return false;
    const QString line = key + QLatin1Char('=') + value;
    int header = FindSection(section);
    if (header < 0) {
        if (!m_lines.isEmpty() && !Blanked(m_lines.last()).isEmpty())
            m_lines << QString();
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
        return true;
    }
    const int existing = FindKey(header, key);
    if (existing >= 0) {
        m_lines[existing] = line;
        return true;
    }
    // After the section's last line that is not blank, so that the blank
    // lines before the next section stay where they are.
    int at = SectionEnd(header);
    while (at > header + 1 && Blanked(m_lines[at - 1]).isEmpty())
        --at;
    m_lines.insert(at, line);
    return true;
}
