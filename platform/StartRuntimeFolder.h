#pragma once

#include <QTemporaryDir>

#include <memory>

// Qt asks for the session's runtime folder (XDG_RUNTIME_DIR) while the
// application is made: without one it warns on standard error and makes
// "runtime-<user>" in the temporary folder, which outlives the program. A
// start without one names a folder of its own for that moment, for this user
// alone; Release, once the application is made, unsets the variable again and
// removes the folder. What the program asks later (the folder of the
// single-instance socket) and the programs it starts see the session as it
// was.
class CStartRuntimeFolder
{
public:
    CStartRuntimeFolder();
    ~CStartRuntimeFolder() { Release(); }
    CStartRuntimeFolder(const CStartRuntimeFolder&) = delete;
    CStartRuntimeFolder& operator=(const CStartRuntimeFolder&) = delete;

    void Release();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};
