#pragma once

#include <QByteArray>
#include <QString>

// The profile store: sections and keys as the registry held them, kept in INI
// files under the user's configuration folder ("Brennicor/<program>.ini"), or
// under the folder that QUORVANE_CONFIG names (tests point it at a temporary
// folder).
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

// The shared user list and print-log settings: "Admin.ini" in the operator's
// folder above, and an administrator's "Admin.ini" in the system's
// configuration folder ("/etc/xdg/Brennicor"), which rules every section it
// holds: neither the operator's file nor where the operator's folder lies
// changes those. An administrator's file that cannot be read rules every
// section, with nothing in it.
QString SystemConfigFolder();
// Tests put the system folder elsewhere. Nothing else moves it (no setting,
// no environment variable), so that no operator can.
void SetSystemConfigFolder(const QString& folder);
enum class AdminSource { Operator, System, SystemUnreadable };
AdminSource AdminSourceOf(const QString& section);
// The file that the section is read from.
QString AdminFilePath(const QString& section);

// Reads go to the file that rules the section; writes go to the operator's
// "Admin.ini" (the program never writes the administrator's).
int GetAdminInt(const QString& section, const QString& key, int defaultValue);
QString GetAdminString(const QString& section, const QString& key, const QString& defaultValue = QString());
void WriteAdminInt(const QString& section, const QString& key, int value);
void WriteAdminString(const QString& section, const QString& key, const QString& value);
QStringList AdminSubSections(const QString& section);
void RemoveAdminSection(const QString& section);
}
