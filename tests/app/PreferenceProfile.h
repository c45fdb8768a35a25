#pragma once

#include <QFile>
#include <QString>

#include <map>

#include "app/core/Preferences.h"
#include "platform/Profile.h"

// The program's profile file as it stands: "section/key" to the text stored.
inline std::map<QString, QString> ProfileText()
{
    std::map<QString, QString> out;
    QFile file(Profile::FilePath(QStringLiteral("Quorvane")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    QString section;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
        } else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0) {
            out[section + QLatin1Char('/') + line.left(eq)] = line.mid(eq + 1);
        }
    }
    return out;
}

// What SavePreferences writes for the variables as they are, in a fresh profile.
inline std::map<QString, QString> PreferenceSnapshot()
{
    QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
    SavePreferences();
    return ProfileText();
}
