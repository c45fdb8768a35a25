#pragma once

#include <QDialog>
#include <QString>

#include "model/MissingFile.h"

class QLabel;

// Asks the operator to locate a file that a label refers to and that is not
// where the label says (template 248): a picture, a database, a stock's
// background picture. It says what giving up does, and names the file by
// its whole local path, shortened in the middle only where the screen is
// too narrow for it.
class CFileSearch : public QDialog
{
    Q_OBJECT
public:
    // The result of giving up (button 3 or cancel).
    enum { kGiveUp = 3 };

    explicit CFileSearch(
        const QString& missingPath, GivingUp givingUp = GivingUp::kGoesOnWithout, QWidget* parent = nullptr);

    // IDOK with the located file in GetFile(), or kGiveUp with the name unchanged.
    int DoModal();
    QString GetFile() const { return m_file; }
    // The browse button: the open dialog filtered by the missing file's
    // extension first, then by every file.
    void OnBrowse();
    // The filters of the browse dialog: "*.ext" (or "*.*" without an extension), then "*.*".
    static QStringList SearchFilters(const QString& missingPath);
    // The name as the dialog shows it (ShownFilePath), whole.
    static QString ShownName(const QString& missingPath);
    // What the dialog says of giving up.
    static QString GivingUpText(GivingUp givingUp);

    void reject() override;

private:
    QString m_file;
    QLabel* m_name = nullptr;
};

// The missing-file hook of the label model: the located path, or empty when
// the operator gave up.
QString SearchMissingFile(const QString& missingPath, GivingUp givingUp);
