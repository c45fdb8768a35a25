#include "platform/Profile.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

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

std::unique_ptr<QSettings> Open(const QString& program)
{
    auto settings = std::make_unique<QSettings>(Profile::FilePath(program), QSettings::IniFormat);
    return settings;
}
}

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

int GetInt(const QString& section, const QString& key, int defaultValue)
{
    bool ok = false;
    const int v = Open(g_programName)->value(GroupKey(section, key)).toInt(&ok);
    return ok ? v : defaultValue;
}

QString GetString(const QString& section, const QString& key, const QString& defaultValue)
{
    const QVariant v = Open(g_programName)->value(GroupKey(section, key));
    return v.isValid() ? v.toString() : defaultValue;
}

QByteArray GetBinary(const QString& section, const QString& key)
{
    return Open(g_programName)->value(GroupKey(section, key)).toByteArray();
}

bool HasKey(const QString& section, const QString& key) { return Open(g_programName)->contains(GroupKey(section, key)); }

void WriteInt(const QString& section, const QString& key, int value)
{
    Open(g_programName)->setValue(GroupKey(section, key), value);
}

void WriteString(const QString& section, const QString& key, const QString& value)
{
    Open(g_programName)->setValue(GroupKey(section, key), value);
}

void WriteBinary(const QString& section, const QString& key, const QByteArray& value)
{
    Open(g_programName)->setValue(GroupKey(section, key), value);
}

void RemoveKey(const QString& section, const QString& key) { Open(g_programName)->remove(GroupKey(section, key)); }

void RemoveSection(const QString& section) { Open(g_programName)->remove(GroupKey(section, QString())); }

int GetAdminInt(const QString& section, const QString& key, int defaultValue)
{
    bool ok = false;
    const int v = Open(QStringLiteral("Admin"))->value(GroupKey(section, key)).toInt(&ok);
    return ok ? v : defaultValue;
}

QString GetAdminString(const QString& section, const QString& key, const QString& defaultValue)
{
    const QVariant v = Open(QStringLiteral("Admin"))->value(GroupKey(section, key));
    return v.isValid() ? v.toString() : defaultValue;
}

void WriteAdminInt(const QString& section, const QString& key, int value)
{
    Open(QStringLiteral("Admin"))->setValue(GroupKey(section, key), value);
}

void WriteAdminString(const QString& section, const QString& key, const QString& value)
{
    Open(QStringLiteral("Admin"))->setValue(GroupKey(section, key), value);
}

QStringList AdminSubSections(const QString& section)
{
    auto s = Open(QStringLiteral("Admin"));
    s->beginGroup(GroupKey(section, QString()));
    return s->childGroups();
}

void RemoveAdminSection(const QString& section) { Open(QStringLiteral("Admin"))->remove(GroupKey(section, QString())); }
}
