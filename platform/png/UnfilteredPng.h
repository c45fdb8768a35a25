#pragma once

#include <QImage>
#include <QString>

// Writes a picture as a PNG file whose rows are stored unfiltered.
//
// The pictures the programs show at start (the command pictures, the settings
// pane's background) are read from PNG files every start; undoing the usual
// per-row prediction cost two thirds of reading them, and the resource file
// compresses the larger unfiltered data again. The pixels, the choice of
// colour with or without alpha and the resolution are those a PNG written by
// Qt would hold, so a picture reads back exactly as before.
bool WriteUnfilteredPng(const QImage& image, const QString& path, QString* error = nullptr);
