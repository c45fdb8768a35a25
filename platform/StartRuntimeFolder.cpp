#include "platform/StartRuntimeFolder.h"

#include <QDir>
#include <QFile>

CStartRuntimeFolder::CStartRuntimeFolder()
{
    // Qt takes an empty value for none.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    // Made for this user alone, as Qt wants a runtime folder.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorvane-start-XXXXXX"));
    if (!folder->isValid())
        return;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder->path()));
    m_folder = std::move(folder);
}

void CStartRuntimeFolder::Release()
{
    if (!m_folder)
        return;
    qunsetenv("XDG_RUNTIME_DIR");
    m_folder.reset();
}
