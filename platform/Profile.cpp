#include "platform/Profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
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

// The settings library reads a file section by section as lookups need
// them, and misses some: a key of "[A]" looked up where "[A\B]" follows, or
// the subsections of "[A]" listed before anything else was read. Read whole,
// the file answers every lookup.
void ParseWhole(const QSettings& settings)
{
    settings.allKeys();
}

// A value as it stands on its line in the file, or nothing when the line is
// not there or holds quotes or escapes, which only the settings library reads
// right.
std::optional<QString> RawValue(const QString& fileName, const QString& groupKey)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QString section;
    std::optional<QString> found;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (section == QLatin1String("General"))
                section.clear();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || line.startsWith(QLatin1Char(';')))
            continue;
        const QString key = line.left(equals).trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
        if ((section.isEmpty() ? key : section + QLatin1Char('/') + key) == groupKey)
            found = line.mid(equals + 1); // the last line of a key holds
    }
    if (!found)
        return std::nullopt;
    QString value = *found;
    const qsizetype comment = value.indexOf(QLatin1Char(';'));
    if (comment >= 0)
        value.truncate(comment);
    if (value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\\')))
        return std::nullopt;
    return value.trimmed();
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
    // The copy is written even for a file not made yet: a folder that cannot
    // take it says so here, with the system's reason, and not later in the
    // settings library, which names none.
    QFile original(Profile::FilePath(program));
    QByteArray bytes;
    if (original.exists()) {
        if (!original.open(QIODevice::ReadOnly)) {
            if (error)
                *error = original.errorString();
            return nullptr;
        }
        bytes = original.readAll();
    }
    if (!WriteFileAtomically(session->copy, bytes, error)) {
        RemoveCopy(session->copy);
        return nullptr;
    }
    session->settings = std::make_unique<QSettings>(session->copy, QSettings::IniFormat);
    ParseWhole(*session->settings);
    return session;
}

// The settings library names no reason when it cannot write its file, and
// may even cut it short without a word. A file as large as the one it had to
// write, put beside it, meets what it met (a full disk, a folder that takes no
// files) and gets the system's reason.
QString UnwrittenReason(const Session& session, const QMap<QString, QVariant>& values)
{
    qint64 size = QFileInfo(session.copy).size();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        size += it.key().toUtf8().size() + it.value().toString().toUtf8().size() + 4;
    const QString probe = CopyPath(session.program);
    QString why;
    if (WriteFileAtomically(probe, QByteArray(size, ' '), &why))
        why.clear();
    RemoveCopy(probe);
    return why;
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
    if (!ok && why.isEmpty())
        why = UnwrittenReason(*session, expected);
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
// A batch whose copy could not be made: the program's changes during it are
// lost anyway, so they are dropped, and its commit answers false with the
// reason, so that whoever wrote them can say they are not kept.
struct FailedBatch {
    QString program;
    QString reason;
};
std::optional<FailedBatch> g_failedBatch;

// The file's path for a read, which needs no folder made: a start reads
// some hundred settings.
QString ReadPath(const QString& program)
{
    return Profile::ConfigFolder() + QLatin1Char('/') + program + QStringLiteral(".ini");
}

// Reads go to the batch while one is open, else to the file itself.
QVariant Value(const QString& program, const QString& groupKey)
{
    if (g_batch && g_batch->program == program)
        return g_batch->settings->value(groupKey);
    const QSettings settings(ReadPath(program), QSettings::IniFormat);
    ParseWhole(settings);
    return settings.value(groupKey);
}

// A text value of the file. One written by hand without quotes that holds
// commas reads as a list; the operator meant the line as it stands.
QString TextOf(const QVariant& v, const QString& fileName, const QString& groupKey, const QString& defaultValue)
{
    if (!v.isValid())
        return defaultValue;
    if (v.typeId() != QMetaType::QStringList)
        return v.toString();
    if (const std::optional<QString> raw = RawValue(fileName, groupKey))
        return *raw;
    return v.toStringList().join(QStringLiteral(", "));
}

QString TextValue(const QString& program, const QString& groupKey, const QString& defaultValue)
{
    const QString fileName = g_batch && g_batch->program == program ? g_batch->copy : ReadPath(program);
    return TextOf(Value(program, groupKey), fileName, groupKey, defaultValue);
}

const QString kAdmin = QStringLiteral("Admin");
// No administrator writes a file of this size; anything larger is damaged.
const qint64 kMaxAdminFileSize = 16 * 1024 * 1024;

// Where the administrator's file is looked for. Nothing the operator sets
// moves it (no setting, no environment variable): only tests do.
QString& SystemFolderOverride()
{
    static QString folder;
    return folder;
}

QString SystemAdminFile()
{
    return Profile::SystemConfigFolder() + QStringLiteral("/Admin.ini");
}

// The section of the shared file that a key path belongs to: "Users" for
// "Users\User0".
QString TopSection(const QString& section)
{
    return GroupKey(section, QString()).section(QLatin1Char('/'), 0, 0);
}

std::unique_ptr<QSettings> ReadAdminFile(const QString& fileName)
{
    auto settings = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
    ParseWhole(*settings);
    return settings;
}

bool Contains(const QString& program, const QString& groupKey)
{
    if (g_batch && g_batch->program == program)
        return g_batch->settings->contains(groupKey);
    const QSettings settings(ReadPath(program), QSettings::IniFormat);
    ParseWhole(settings);
    return settings.contains(groupKey);
}

// A change goes to the batch while one is open; otherwise it is written at once.
void Change(const QString& program, const std::function<void(QSettings&)>& change)
{
    if (g_batch && g_batch->program == program) {
        change(*g_batch->settings);
        return;
    }
    if (g_failedBatch && g_failedBatch->program == program)
        return;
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
    return ReadPath(program);
}

bool BeginBatch(QString* error)
{
    if (g_batch)
        return true;
    if (g_failedBatch) {
        if (error)
            *error = g_failedBatch->reason;
        return false;
    }
    QString reason;
    g_batch = OpenSession(g_programName, &reason);
    if (g_batch)
        return true;
    g_failedBatch = FailedBatch { g_programName, reason };
    if (error)
        *error = reason;
    return false;
}

bool CommitBatch(QString* error)
{
    if (g_failedBatch) {
        if (error)
            *error = g_failedBatch->reason;
        g_failedBatch.reset();
        return false;
    }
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
    return TextValue(g_programName, GroupKey(section, key), defaultValue);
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

QString SystemConfigFolder()
{
    return SystemFolderOverride().isEmpty() ? QStringLiteral("/etc/xdg/Brennicor") : SystemFolderOverride();
}

void SetSystemConfigFolder(const QString& folder) { SystemFolderOverride() = folder; }

AdminSource AdminSourceOf(const QString& section)
{
    const QString system = SystemAdminFile();
    if (!QFileInfo::exists(system))
        return AdminSource::Operator;
    // What cannot be read of the administrator's rule is not left to the
    // operator's file.
    if (CheckRegularFile(system, kMaxAdminFileSize) != FileRead::Read)
        return AdminSource::SystemUnreadable;
    const auto settings = ReadAdminFile(system);
    if (settings->status() != QSettings::NoError)
        return AdminSource::SystemUnreadable;
    const QString prefix = TopSection(section) + QLatin1Char('/');
    const QStringList keys = settings->allKeys();
    const bool holds
        = std::any_of(keys.begin(), keys.end(), [&prefix](const QString& key) { return key.startsWith(prefix); });
    return holds ? AdminSource::System : AdminSource::Operator;
}

QString AdminFilePath(const QString& section)
{
    return AdminSourceOf(section) == AdminSource::Operator ? FilePath(kAdmin) : SystemAdminFile();
}

int GetAdminInt(const QString& section, const QString& key, int defaultValue)
{
    bool ok = false;
    const int v = ReadAdminFile(AdminFilePath(section))->value(GroupKey(section, key)).toInt(&ok);
    return ok ? v : defaultValue;
}

QString GetAdminString(const QString& section, const QString& key, const QString& defaultValue)
{
    const QString fileName = AdminFilePath(section);
    const QString groupKey = GroupKey(section, key);
    return TextOf(ReadAdminFile(fileName)->value(groupKey), fileName, groupKey, defaultValue);
}

void WriteAdminInt(const QString& section, const QString& key, int value)
{
    Change(kAdmin, [&](QSettings& s) { s.setValue(GroupKey(section, key), value); });
}

void WriteAdminString(const QString& section, const QString& key, const QString& value)
{
    Change(kAdmin, [&](QSettings& s) { s.setValue(GroupKey(section, key), value); });
}

QStringList AdminSubSections(const QString& section)
{
    const auto settings = ReadAdminFile(AdminFilePath(section));
    settings->beginGroup(GroupKey(section, QString()));
    return settings->childGroups();
}

void RemoveAdminSection(const QString& section)
{
    Change(kAdmin, [&](QSettings& s) { s.remove(GroupKey(section, QString())); });
}
}
