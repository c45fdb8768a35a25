#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of the program: the shell command, the label
// file and whether the splash screen may show.
class CCommandLine
{
public:
    enum ShellCommand {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        RunEmbedded,
        RunAutomated,
    };

    // Every argument after the program's name, in order.
    void ParseCommandLine(const QStringList& arguments);
    // One argument: isFlag when it was written with "/" or "-" in front (the
    // sign removed), isLast for the last argument.
    void ParseParam(const QString& param, bool isFlag, bool isLast);
    // Whether the word after "/" or "-" is one of the flags the program knows;
    // anything else is a file, so that an absolute path is never a flag.
    static bool IsKnownFlag(const QString& word);

    bool m_bShowSplash = true;
    ShellCommand m_nShellCommand = FileNew;
    QString m_strFileName;
    QString m_strPrinterName;
    QString m_strDriverName;
    QString m_strPortName;

private:
    void ParseParamFlag(const QString& param);
    void ParseParamNotFlag(const QString& param);
    void ParseLast(bool isLast);
};
