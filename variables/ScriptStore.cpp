/*
 * Keeps scripts in a sorted map and moves them to and from one archive file. Load merges the file
 * into the map, while Save replaces the file with the whole map, so scripts in the file that were
 * not loaded first are lost. When decoding fails, Load holds on to the raw bytes and the file
 * mode, and the next Save puts them in the backup before it touches the store file.
 */
#include "variables/ScriptStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>

#include "app/core/Quorvane.h"
#include "model/Helpers.h"
#include "platform/Archive.h"
#include "platform/CheckedFile.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"

CScriptStore g_ScriptStore;

QString CScriptStore::GetFilePath() { return CQuorvane::GetDataFilePath(QStringLiteral(".mss")); }

QString CScriptStore::Lookup(const QString& name) const
{
    // Uses find because operator[] would insert an empty script. An empty answer can also be a
    // script with empty source; Contains tells the two apart.
    const auto it = m_scripts.find(name);
    return it == m_scripts.end() ? QString() : it->second;
}

void CScriptStore::RemoveAll()
{
    m_scripts.clear();
    m_damaged.clear();
    m_keepDamaged = false;
}

QStringList CScriptStore::GetNames() const
{
    QStringList names;
    for (const auto& [name, source] : m_scripts)
        names << name;
    return names;
}

QString CScriptStore::FirstFreeName(const QString& prefix, int last) const
{
    // Only names in the generated form count: "COMB7" or "COMB0007" do not
    // take the number 7 of "COMB007".
    std::set<int> taken;
    // The map is sorted, so names sharing the prefix lie side by side from lower_bound on, and the
    // first other name ends the search.
    for (auto it = m_scripts.lower_bound(prefix); it != m_scripts.end() && it->first.startsWith(prefix); ++it) {
        const QString digits = it->first.mid(prefix.size());
        bool ok = false;
        const int n = digits.toInt(&ok);
        // Formatting the number again must give the same digits: "007" passes, while "7" and
        // "0007" both come back as "007" and are skipped. "1000" passes, since the width is only a
        // minimum.
        if (ok && n >= 0 && QString::asprintf("%03d", n) == digits)
            taken.insert(n);
    }
    // The last number is included. With 000 and 002 taken and last 2, the answer ends in 001.
    for (int n = 0; n <= last; ++n)
        if (!taken.count(n))
            return prefix + QString::asprintf("%03d", n);
    return QString();
}

QByteArray CScriptStore::Serialize() const
{
    CArchive ar;
    // Load reads in this same order, so a change here needs the matching change there.
    ar.WriteCount(quint32(m_scripts.size()));
    for (const auto& [name, source] : m_scripts) {
        ar.WriteString(name);
        ar.WriteString(source);
    }
    return ar.Buffer();
}

bool CScriptStore::Load()
{
    const QString path = GetFilePath();
    CCheckedFile file;
    QByteArray bytes;
    if (file.Open(path, CCheckedFile::kNoLimit, nullptr, FileLinks::Own) != FileRead::Read
        || file.ReadAll(CCheckedFile::kNoLimit, bytes) != FileRead::Read)
        return true;
    CArchive ar(bytes);
    QString fault;
    try {
        // Each script takes at least its two length bytes.
        const quint32 count = ar.ReadCount(2);
        for (quint32 i = 0; i < count; ++i) {
            const QString name = ar.ReadString();
            const QString source = ar.ReadString();
            // Stored at once, not after the loop, so a fault in the third script leaves the first
            // two in the map.
            m_scripts[name] = source;
        }
    } catch (const CArchiveException& e) {
        fault = QString::fromUtf8(e.what());
    }
    if (fault.isEmpty())
        return true;
    m_damaged = bytes;
    // Keeps the nine permission bits and drops the file type and the other mode bits.
    m_damagedMode = file.Status().st_mode & 0777;
    m_keepDamaged = true;
    const QString shown = QDir::toNativeSeparators(path);
    ShowMessage({64200, FormatResString(64200, {shown, fault, shown + QStringLiteral(".bak")}),
                 MB_OK | MB_ICONWARNING, 64200});
    return false;
}

bool CScriptStore::Save()
{
    const QString path = GetFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    // What could not be read is still in the damaged file: it is kept before
    // the file is replaced by what was read.
    bool written = !m_keepDamaged || WriteFileAtomically(path + QStringLiteral(".bak"), m_damaged, &error, m_damagedMode);
    // If the backup fails, the store file stays untouched, and the flag and bytes remain for the
    // next Save to try again.
    if (written) {
        m_keepDamaged = false;
        m_damaged.clear();
        if (m_scripts.empty()) {
            QFile file(path);
            // A file that is already absent counts as a successful save of an empty store.
            if (file.exists() && !file.remove()) {
                error = file.errorString();
                written = false;
            }
        } else {
            written = WriteFileAtomically(path, Serialize(), &error);
        }
    }
    if (!written)
        ShowMessage({64201, FormatResString(64201, {QDir::toNativeSeparators(path), error}), MB_OK | MB_ICONERROR,
                     64201});
    return written;
}
