#pragma once

// A picture whose read takes until the test lets it go on (tests/peers/HeldOpen.c):
// while the hold lives and its gate is shut, the open of a file of that name
// waits on every thread but the first, so that a label's open reads the
// picture for as long as the test drives the state it looks at (the window
// shown, its Cancel pressed). In this test program the hold is set at once;
// a program the test starts takes it from the environment.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

extern "C" {
void qvt_hold_opens(const char* name, const char* gate);
int qvt_held_opens(void);
}

class HeldOpen
{
public:
    // Holds the opens of files named name; the gate is a file in folder.
    HeldOpen(const QString& folder, const QString& name)
        : m_name(name)
        , m_gate(QDir(folder).filePath(QStringLiteral("gate-") + name))
        , m_libraryFolder(folder)
    {
        // LD_PRELOAD splits its list at blanks and colons, which a clone's
        // path may hold: a program started by the test finds the library by
        // its bare name in this folder, through the loader's search path.
        const QFileInfo library(QStringLiteral(QVT_HELD_OPEN_LIBRARY));
        QFile::link(library.absoluteFilePath(), QDir(folder).filePath(library.fileName()));
        QFile gate(m_gate);
        m_shut = gate.open(QIODevice::WriteOnly);
        gate.close();
        qvt_hold_opens(QFile::encodeName(m_name).constData(), QFile::encodeName(m_gate).constData());
    }
    ~HeldOpen()
    {
        LetGo();
        qvt_hold_opens(nullptr, nullptr);
        QFile::remove(m_gate + QStringLiteral(".held"));
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    // Whether the gate could be shut at all.
    bool Shut() const { return m_shut; }
    // Opens the gate: the opens that wait go on, and later ones pass.
    void LetGo() { QFile::remove(m_gate); }
    // Some open has waited at the gate (in this process or a program started with Environment()).
    bool Began() const { return QFileInfo::exists(m_gate + QStringLiteral(".held")); }
    // Opens waiting at the gate in this process now.
    static int WaitingHere() { return qvt_held_opens(); }
    // What a program started by the test needs in its environment for the same hold.
    QStringList Environment() const
    {
        return { QStringLiteral("LD_PRELOAD=") + QFileInfo(QStringLiteral(QVT_HELD_OPEN_LIBRARY)).fileName(),
            QStringLiteral("LD_LIBRARY_PATH=") + m_libraryFolder,
            QStringLiteral("QVT_HELD_OPEN_NAME=") + m_name, QStringLiteral("QVT_HELD_OPEN_GATE=") + m_gate };
    }

private:
    QString m_name;
    QString m_gate;
    QString m_libraryFolder;
    bool m_shut = false;
};
