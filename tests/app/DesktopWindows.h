#pragma once

// What a test on a private desktop (DesktopRun.h) says it saw when it fails:
// the visible windows of the program, each by its id, name and type, and
// which one is active.
#include <QString>
#include <QStringList>

#include "tests/app/DesktopRun.h"

inline std::string DescribeWindows(const Desktop& desktop, pid_t pid)
{
    const QString active = desktop.Tool({ "xdotool", "getactivewindow" });
    QStringList seen;
    for (const QString& window : desktop.Windows(pid))
        seen << QStringLiteral("%1 \"%2\" %3%4")
                    .arg(window, desktop.Tool({ "xdotool", "getwindowname", window }),
                        desktop.Type(window).section(QLatin1Char('='), 1).trimmed(),
                        window == active ? QStringLiteral(" (active)") : QString());
    return (seen.isEmpty() ? QStringLiteral("no window") : seen.join(QStringLiteral("; "))).toStdString();
}
