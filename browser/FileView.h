#pragma once

#include <QListWidget>

#include "browser/CommandTarget.h"

namespace halvane
{
// The right pane: the files of the folder selected in the tree. For now a
// plain list of the folder's labels by name; the view kinds (104 to 107),
// thumbnails, sorting and quick print plug in here (Populate, OnCommand,
// OnUpdateCommand).
class CFileView : public QListWidget, public CCommandTarget
{
    Q_OBJECT
public:
    // The view mode comes from the profile; an OEM file that hides the
    // explorer adds 8.
    explicit CFileView(int showExplorer, QWidget* parent = nullptr);
    ~CFileView() override;

    // Fills the list from the folder (empty: nothing to show).
    void Populate(const QString& folder);
    // Selects the item whose whole name equals the name ignoring case;
    // false when the list has none.
    bool SelectFile(const QString& name);
    const QString& Folder() const { return m_folder; }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, bool& enabled, bool& checked) const override;

    // Bits 0 and 1: the view kind; 4: all files; 8: the folder tree is hidden.
    int m_nViewMode = 0;

private:
    QString m_folder;
};
}
