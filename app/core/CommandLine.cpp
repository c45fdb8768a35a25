#include "app/core/CommandLine.h"

namespace
{
bool Is(const QString& param, const char* word)
{
    return param.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}
}

bool CCommandLine::IsKnownFlag(const QString& word)
{
    for (const char* flag : { "p", "pt", "dde", "embedding", "automation", "register", "regserver", "unregister",
             "unregserver", "nosplash" })
        if (Is(word, flag))
            return true;
    return false;
}

void CCommandLine::ParseCommandLine(const QStringList& arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        const bool signed_ = arg.size() > 1 && (arg[0] == QLatin1Char('/') || arg[0] == QLatin1Char('-'));
        const bool isFlag = signed_ && IsKnownFlag(arg.mid(1));
        ParseParam(isFlag ? arg.mid(1) : arg, isFlag, i + 1 == arguments.size());
    }
}

void CCommandLine::ParseParam(const QString& param, bool isFlag, bool isLast)
{
    if (isFlag)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(isLast);
    if (isFlag && Is(param, "nosplash"))
        m_bShowSplash = false;
}

void CCommandLine::ParseParamFlag(const QString& param)
{
    if (Is(param, "pt")) {
        m_nShellCommand = FilePrintTo;
    } else if (Is(param, "p")) {
        m_nShellCommand = FilePrint;
    } else if (Is(param, "register") || Is(param, "regserver")) {
        m_nShellCommand = AppRegister;
    } else if (Is(param, "unregister") || Is(param, "unregserver")) {
        m_nShellCommand = AppUnregister;
    } else if (Is(param, "dde")) {
        m_nShellCommand = FileDDE;
    } else if (Is(param, "embedding")) {
        m_bShowSplash = false;
        m_nShellCommand = RunEmbedded;
    } else if (Is(param, "automation")) {
        m_bShowSplash = false;
        m_nShellCommand = RunAutomated;
    }
}

void CCommandLine::ParseParamNotFlag(const QString& param)
{
    if (m_strFileName.isEmpty())
        m_strFileName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.isEmpty())
        m_strPrinterName = param;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.isEmpty())
        m_strDriverName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.isEmpty())
        m_strPortName = param;
}

void CCommandLine::ParseLast(bool isLast)
{
    if (isLast && m_nShellCommand == FileNew && !m_strFileName.isEmpty())
        m_nShellCommand = FileOpen;
}
