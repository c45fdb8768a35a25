#pragma once

#include <QByteArray>
#include <QString>

#include "platform/DbTableStream.h"

// The readers of the reader program. Each reads one data file through its
// outside library and writes its tables (or worksheets) to the stream, with
// every count, index and pointer the library hands back checked before use;
// false with the error text when the file cannot be read.
bool WriteAccessTables(const QString& path, CDbTableStreamWriter& out, QString& error);
// A dBASE table with memo fields reads their texts from its memo file, the
// descriptor memoFile (-1 for none) named memoName.
bool WriteDbaseTable(
    const QString& path, int memoFile, const QString& memoName, CDbTableStreamWriter& out, QString& error);
bool WriteParadoxTable(const QString& path, CDbTableStreamWriter& out, QString& error);
bool WriteXlsSheets(const QString& path, CDbTableStreamWriter& out, QString& error);
bool WriteLotusSheets(const QString& path, CDbTableStreamWriter& out, QString& error);
// Reads the first picture of a picture file through the image library's
// coder of that name (one of the formats the program hands here: "PSD",
// "EPS", "EPT", "PCD", "PICT", "SUN", "PCX", "DCX", "WMF", "WPG"), its
// transparent parts on white, and writes it to the stream; a picture whose
// header declares more pixels than the program takes ends with
// PictureTooLargeError.
bool WritePicture(const QString& path, const QString& coder, CDbTableStreamWriter& out, QString& error);
// The formats the image library does not read, each by a reader of its own
// under the same bounds: an enhanced metafile drawn at its frame size, the
// first frame of an AVI, a Microsoft Paint picture (versions 1 and 2), the
// highest resolution of a FlashPix picture's first image and a Targa picture.
bool WriteEmfPicture(const QString& path, CDbTableStreamWriter& out, QString& error);
bool WriteAviPicture(const QString& path, CDbTableStreamWriter& out, QString& error);
bool WriteMspPicture(const QString& path, CDbTableStreamWriter& out, QString& error);
bool WriteFlashPixPicture(const QString& path, CDbTableStreamWriter& out, QString& error);
bool WriteTargaPicture(const QString& path, CDbTableStreamWriter& out, QString& error);
// A TIFF ("tiff") or WebP ("webp") picture through Qt's own reader of the
// format, under the same bounds: its first picture, on white.
bool WriteQtPicture(const QString& path, const QByteArray& format, CDbTableStreamWriter& out, QString& error);
