#include "platform/Profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <functional>
#include <memory>
#include <signal.h>

#include "platform/LocalPath.h"

namespace {
QString g_programName = QStringLiteral("Quorvane");

// Sections and keys can hold characters that INI groups treat specially; a
// section path such as "Admin\Users" becomes nested groups.
QString GroupKey(const QString& section, const QString& key)
{
    QString s = section;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key.isEmpty() ? s : s + QLatin1Char('/') + key;
}

// The settings library writes its files in a way that a full disk cuts short
// without a word, and a program killed between two writes leaves a mix. So it
// only ever writes a private copy beside the file; the copy is read back, and
// only a copy that holds every value replaces the file, in one rename.
QString CopyPrefix(const QString& program)
{
    return QStringLiteral(".%1.ini.").arg(program);
}

// A name of its own for every copy, so that the settings library never
// answers from what it remembers of an earlier file of that name.
QString CopyPath(const QString& program)
{
    static int serial = 0;
    return Profile::ConfigFolder() + QLatin1Char('/') + CopyPrefix(program)
           + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('.') + QString::number(++serial)
           + QStringLiteral(".tmp");
}

// Copies (and the settings library's own lock and temporary files beside
// them) that programs killed while they wrote left behind.
void RemoveLeftCopies(const QString& program)
{
    const QDir folder(Profile::ConfigFolder());
    for (const QString& name : folder.entryList({CopyPrefix(program) + QStringLiteral("*")}, QDir::Files | QDir::Hidden)) {
        const QString pid = name.mid(CopyPrefix(program).size()).section(QLatin1Char('.'), 0, 0);
        bool ok = false;
        const qint64 owner = pid.toLongLong(&ok);
        if (ok && owner != QCoreApplication::applicationPid() && (::kill(pid_t(owner), 0) == 0 || errno != ESRCH))
            continue; // a running program's copy
        QFile::remove(folder.filePath(name));
    }
}

void RemoveCopy(const QString& copy)
{
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral(".lock"));
}

// An open private copy of one program's file.
struct Session {
    QString program;
    QString copy;
    std::unique_ptr<QSettings> settings;
};

std::unique_ptr<Session> OpenSession(const QString& program, QString* error)
{
    RemoveLeftCopies(program);
    auto session = std::make_unique<Session>();
    session->program = program;
    session->copy = CopyPath(program);
    RemoveCopy(session->copy);
    QFile original(Profile::FilePath(program));
    if (original.exists()) {
        if (!original.open(QIODevice::ReadOnly) || !WriteFileAtomically(session->copy, original.readAll(), error)) {
            if (error && error->isEmpty())
                *error = original.errorString();
            RemoveCopy(session->copy);
            return nullptr;
        }
    }
    session->settings = std::make_unique<QSettings>(session->copy, QSettings::IniFormat);
    return session;
}

// Writes the copy, reads it back as a file of another name (the settings
// library would answer from memory for the same name) and puts it in the
// file's place.
bool CloseSession(std::unique_ptr<Session> session, QString* error)
{
    QSettings& written = *session->settings;
    written.sync();
    QMap<QString, QVariant> expected;
    for (const QString& key : written.allKeys())
        expected.insert(key, written.value(key));
    bool ok = written.status() == QSettings::NoError;
    session->settings.reset();
    QString why;
    QByteArray bytes;
    if (ok) {
        QFile copy(session->copy);
        ok = copy.open(QIODevice::ReadOnly);
        bytes = copy.readAll();
    }
    const QString check = CopyPath(session->program);
    if (ok && WriteFileAtomically(check, bytes, &why)) {
        const QSettings reread(check, QSettings::IniFormat);
        ok = reread.status() == QSettings::NoError && reread.allKeys().size() == expected.size();
        for (auto it = expected.cbegin(); ok && it != expected.cend(); ++it)
            ok = reread.value(it.key()) == it.value();
    } else {
        ok = false;
    }
    RemoveCopy(check);
    RemoveCopy(session->copy);
    if (ok)
        ok = WriteFileAtomically(Profile::FilePath(session->program), bytes, &why);
    else if (why.isEmpty())
        why = QStringLiteral("The settings could not be written completely.");
    if (!ok && error)
        *error = why;
    return ok;
}

std::unique_ptr<Session> g_batch;

// Reads go to the batch while one is open, else to the file itself.
QVariant Value(const QString& program, const QString& groupKey)
{
    if (g_batch && g_batch->program == program)
        return g_batch->settings->value(groupKey);
    return QSettings(Profile::FilePath(program), QSettings::IniFormat).value(groupKey);
}

bool Contains(const QString& program, const QString& groupKey)
{
    if (g_batch && g_batch->program == program)
        return g_batch->settings->contains(groupKey);
    return QSettings(Profile::FilePath(program), QSettings::IniFormat).contains(groupKey);
}

// A change goes to the batch while one is open; otherwise it is written at once.
void Change(const QString& program, const std::function<void(QSettings&)>& change)
{
    if (g_batch && g_batch->program == program) {
        change(*g_batch->settings);
        return;
    }
    std::unique_ptr<Session> session = OpenSession(program, nullptr);
    if (!session)
        return;
    change(*session->settings);
    CloseSession(std::move(session), nullptr);
}
} // namespace

namespace Profile {

void SetProgramName(const QString& name) { g_programName = name; }
QString ProgramName() { return g_programName; }

QString ConfigFolder()
{
    const QByteArray env = qgetenv("QUORVANE_CONFIG");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Brennicor");
}

QString FilePath(const QString& program)
{
    QDir().mkpath(ConfigFolder());
    return ConfigFolder() + QLatin1Char('/') + program + QStringLiteral(".ini");
}

bool BeginBatch(QString* error)
{
    if (g_batch)
        return true;
    g_batch = OpenSession(g_programName, error);
    return g_batch != nullptr;
}

bool CommitBatch(QString* error)
{
    if (!g_batch)
        return true;
    return CloseSession(std::move(g_batch), error);
}

int GetInt(const QString& section, const QString& key, int defaultValue)
{
    bool ok = false;
    const int v = Value(g_programName, GroupKey(section, key)).toInt(&ok);
    return ok ? v : defaultValue;
}

int GetIntIn(const QString& section, const QString& key, int defaultValue, int low, int high)
{
    const int v = GetInt(section, key, defaultValue);
    return v >= low && v <= high ? v : defaultValue;
}

QString GetString(const QString& section, const QString& key, const QString& defaultValue)
{
    const QVariant v = Value(g_programName, GroupKey(section, key));
    return v.isValid() ? v.toString() : defaultValue;
}

QByteArray GetBinary(const QString& section, const QString& key)
{
    return Value(g_programName, GroupKey(section, key)).toByteArray();
}

bool HasKey(const QString& section, const QString& key) { return Contains(g_programName, GroupKey(section, key)); }

void WriteInt(const QString& section, const QString& key, int value)
{
    Change(g_programName, [&](QSettings& s) { s.setValue(GroupKey(section, key), value); });
}

void WriteString(const QString& section, const QString& key, const QString& value)
{
    Change(g_programName, [&](QSettings& s) { s.setValue(GroupKey(section, key), value); });
}

void WriteBinary(const QString& section, const QString& key, const QByteArray& value)
{
    Change(g_programName, [&](QSettings& s) { s.setValue(GroupKey(section, key), value); });
}

void RemoveKey(const QString& section, const QString& key)
{
    Change(g_programName, [&](QSettings& s) { s.remove(GroupKey(section, key)); });
}

void RemoveSection(const QString& section)
{
    Change(g_programName, [&](QSettings& s) { s.remove(GroupKey(section, QString())); });
}

int GetAdminInt(const QString& section, const QString& key, int defaultValue)
{
    bool ok = false;
    const int v = Value(QStringLiteral("Admin"), GroupKey(section, key)).toInt(&ok);
    return ok ? v : defaultValue;
}

QString GetAdminString(const QString& section, const QString& key, const QString& defaultValue)
{
    const QVariant v = Value(QStringLiteral("Admin"), GroupKey(section, key));
    return v.isValid() ? v.toString() : defaultValue;
}

void WriteAdminInt(const QString& section, const QString& key, int value)
{
    Change(QStringLiteral("Admin"), [&](QSettings& s) { s.setValue(GroupKey(section, key), value); });
}

void WriteAdminString(const QString& section, const QString& key, const QString& value)
{
    Change(QStringLiteral("Admin"), [&](QSettings& s) { s.setValue(GroupKey(section, key), value); });
}

QStringList AdminSubSections(const QString& section)
{
    QSettings s(FilePath(QStringLiteral("Admin")), QSettings::IniFormat);
    s.beginGroup(GroupKey(section, QString()));
    return s.childGroups();
}

void RemoveAdminSection(const QString& section)
{
    Change(QStringLiteral("Admin"), [&](QSettings& s) { s.remove(GroupKey(section, QString())); });
}
}
