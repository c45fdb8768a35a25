#pragma once

#include <QString>

#include <functional>

class CMainFrame;
class QWidget;

// Opens a label file as the open command does; false when it did not open.
using OpenLabelCall = std::function<bool(const QString& path)>;

// The main window's zip commands: 32911 runs the zip export, 32912 asks for
// an archive, unpacks it with the zip import and opens its first label.
void InstallZipCommands(CMainFrame* frame, OpenLabelCall openLabel);

// The zip import command: the archive from the open dialog, the import
// dialog, then the first label it unpacked (the current folder becomes the
// label's). owner is the canvas.
void RunZipImportCommand(QWidget* owner, const OpenLabelCall& openLabel);
// The open dialog for the archive (filter 63185, title 63184); empty when
// cancelled. Tests replace it.
QString ChooseZipArchive(QWidget* owner);
void SetZipArchiveChooser(std::function<QString(QWidget* owner)> chooser);
