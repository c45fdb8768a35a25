#pragma once

#include <QByteArray>
#include <QString>

// The profile store: sections and keys as the registry held them, kept in INI
// files under the user's configuration folder ("Brennicor/<program>.ini"), or
// under the folder that QUORVANE_CONFIG names (tests point it at a temporary
// folder). The shared user list and print-log settings live in "Admin.ini".
namespace Profile {
// The program whose file the plain calls use ("Quorvane" or "Halvane").
void SetProgramName(const QString& name);
QString ProgramName();
QString ConfigFolder();
QString FilePath(const QString& program);

// Every write replaces the file whole (a copy, read back, renamed over it),
// so that a full disk or a program killed while writing leaves the old file.
// Between BeginBatch and CommitBatch the program's writes collect and go to
// the file at once: exit writes many values, and they must all be there or
// none. CommitBatch answers false, with the reason, when the file could not
// be written; the old file then stays as it was. A batch that could not begin
// (BeginBatch false) is still open until CommitBatch: its changes are dropped,
// and CommitBatch answers false with the same reason.
bool BeginBatch(QString* error = nullptr);
bool CommitBatch(QString* error = nullptr);

int GetInt(const QString& section, const QString& key, int defaultValue);
// A number that arithmetic relies on: one outside [low, high] (a file edited
// by hand or damaged) gives the default.
int GetIntIn(const QString& section, const QString& key, int defaultValue, int low, int high);
QString GetString(const QString& section, const QString& key, const QString& defaultValue = QString());
QByteArray GetBinary(const QString& section, const QString& key);
bool HasKey(const QString& section, const QString& key);
void WriteInt(const QString& section, const QString& key, int value);
void WriteString(const QString& section, const QString& key, const QString& value);
void WriteBinary(const QString& section, const QString& key, const QByteArray& value);
void RemoveKey(const QString& section, const QString& key);
void RemoveSection(const QString& section);

// The same in the shared "Admin.ini".
int GetAdminInt(const QString& section, const QString& key, int defaultValue);
QString GetAdminString(const QString& section, const QString& key, const QString& defaultValue = QString());
void WriteAdminInt(const QString& section, const QString& key, int value);
void WriteAdminString(const QString& section, const QString& key, const QString& value);
QStringList AdminSubSections(const QString& section);
void RemoveAdminSection(const QString& section);
}
