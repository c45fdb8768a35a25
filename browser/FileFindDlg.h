#pragma once

#include <QDialog>
#include <QSet>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace halvane
{
// Whether a file name matches a wildcard pattern as the file search reads
// it: '*' any run of characters, '?' one, ignoring case; "*.*" matches every
// name, and a pattern ending in ".*" also matches names without a dot.
bool MatchesWildcard(const QString& name, const QString& pattern);

// "Find Files": searches a folder, and on request its sub-folders, for names
// that match a pattern; the file chosen in the list goes back to the tree.
class CFileFindDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CFileFindDlg(const QString& startFolder, QWidget* parent = nullptr);
    ~CFileFindDlg() override;

    void OnFindNow();
    // Lists the matches of the folder (and of its sub-folders when the box is
    // ticked) and returns their number.
    int SearchFolder(const QString& folder, const QString& pattern);

    QString m_strStartFolder;
    // The full path of the result selected last; empty until one is.
    QString m_strChosenPath;

    QLineEdit* m_pattern; // 1120
    QLineEdit* m_folder; // 1370
    QTreeWidget* m_results; // 1087
    QLabel* m_status; // 1374
    QCheckBox* m_subFolders; // 1258
    QPushButton* m_findNow; // 1373
    QPushButton* m_ok;
    QPushButton* m_cancel;

private:
    int Search(const QString& folder, const QString& pattern, QSet<QString>& searched);
    void OnSelectionChanged();
};
}
