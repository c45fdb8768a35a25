#pragma once

#include <QString>

// The application object's folders and state that the label model uses: the
// program folder, the data folder with the stores, the print-mode flag.
class CQuorvane {
public:
    // The data folder: the folder named by QUORVANE_DATA, else "Quorvane ZPL"
    // under the user's data folder; with flag 1 it ends with a separator.
    static QString GetDataFolder(int flag = 0);
    // The program's data file with that extension in the data folder ("Quorvane.cbs").
    static QString GetDataFilePath(const QString& extension);
    // The folder of the executable (resource file, "OEM.ovk").
    static QString GetProgramFolder();
    // Creates the data folder and copies into it every shipped data file it
    // does not hold yet (stocks, printer models, fonts list, allergens).
    static bool InstallDataFiles();

    static bool m_printMode;
};
