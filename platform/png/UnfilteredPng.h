#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// PNG files whose rows are stored unfiltered: the thumbnail a save writes, and
// the pictures the build puts into the resource file.
//
// Undoing PNG's usual per-row prediction costs most of reading a small
// picture, and choosing it most of writing one; without it a file is a little
// larger, which a later compression (the resource file's) takes back. A format
// with alpha is written with it and any other as plain colour, as Qt's own
// writer does, so that a picture reads back in the format it had.

// Encodes the picture at zlib's level (0-9); with `resolution`, its dots per
// metre go along, as Qt's writer writes them.
bool EncodeUnfilteredPng(const QImage& image, int compressionLevel, bool resolution, QByteArray& out);

// Writes the picture, at zlib's best level and with its resolution, into the
// file; why it could not, in `error`.
bool WriteUnfilteredPng(const QImage& image, const QString& path, QString* error = nullptr);
