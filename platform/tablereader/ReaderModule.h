#pragma once

#include <QString>

#include "platform/DbTableStream.h"

// The readers whose libraries would take most of the reader program's start
// are modules of their own beside it, opened only for a file of theirs:
// FFmpeg's libraries (the AVI reader) and ImageMagick's (the older picture
// formats) bring about a hundred others with them, most of the libraries the
// reader loaded, which every other read, of a table, a TIFF or a WebP
// picture, would load for nothing.
//
// A module's one entry, of C linkage: the reader of its format (coder: the
// image library's coder, where the module has several formats).
using ReaderModuleEntry
    = bool (*)(const QString& path, const QString& coder, CDbTableStreamWriter& out, QString& error);
inline constexpr char kReaderModuleEntry[] = "QuorvaneReaderModuleWrite";
inline constexpr char kAviModule[] = "quorvane-tables-avi.so";
inline constexpr char kMagickModule[] = "quorvane-tables-magick.so";

// The module that reads the format the reader program is asked for (its
// first argument), or nullptr for a format it reads itself.
const char* ModuleOfFormat(const char* format);

// Opens the module of that name in the program's own folder, once. The
// reader opens it before it confines itself: one that gives root up could
// not pass the folders above its own without root (a build in root's home).
// False when it is not there.
bool OpenReaderModule(const char* module);

// Reads the file through the module of that name, opening it if it is not
// yet open; false with the error of a module that is not there.
bool WriteThroughModule(
    const char* module, const QString& path, const QString& coder, CDbTableStreamWriter& out, QString& error);
