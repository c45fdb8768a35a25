#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Geometry.h"
#include "platform/ThumbnailReader.h"

struct tagTHUMBPICTURE;

// One label of the thumbnail array.
struct tagTHUMBNAIL {
    CRect cell; // in list coordinates: pixels from the top left of the whole grid
    QString path; // full path of the label file
    QString caption; // the file name with its extension
    CBitmap picture; // the thumbnail, resized to its picture rectangle
    CRect pictureRect; // where the picture is drawn, in list coordinates
    ThumbnailStamp stamp; // the files the picture was read from
    bool reading = false; // its picture is being read, off the window's thread
    // The files as they were when a read found no picture in them (no
    // label, no thumbnail, an old one, an unreadable one): the picture is
    // not read again until they change.
    std::optional<ThumbnailStamp> failed;
};

// The label files of one folder with their loaded pictures. It outlives the
// label browser, so that reopening the browser on an unchanged folder does
// not read the pictures again; the program empties it at exit.
class CThumbnailArray
{
public:
    CThumbnailArray() = default;
    CThumbnailArray(const CThumbnailArray&) = delete;
    CThumbnailArray& operator=(const CThumbnailArray&) = delete;

    int GetSize() const { return int(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    // None outside the array.
    tagTHUMBNAIL* GetAt(int index) const;
    void Add(std::unique_ptr<tagTHUMBNAIL> entry) { m_entries.push_back(std::move(entry)); }
    void RemoveAll() { m_entries.clear(); }
    QStringList Paths() const;

    QString m_folder; // the folder it was filled from
    int m_cellWidth = 0; // the cell size in force when it was filled
    int m_cellHeight = 0;

private:
    std::vector<std::unique_ptr<tagTHUMBNAIL>> m_entries;
};

extern CThumbnailArray g_ThumbnailArray;
// The cell size of the thumbnail list in pixels; the label browser sets it
// from the preferences before it fills the list.
extern int g_cxThumb;
extern int g_cyThumb;

// Frees every entry with its picture and empties the array.
void FreeThumbnailArray(CThumbnailArray& array);

// The label files of the folder ("*.lab*", ignoring case, so "x.lab.bak"
// counts), full paths in name order; none for a folder that cannot be read.
QStringList FindLabelFiles(const QString& folder);

// Whether the array must be built again for these label files: another
// folder, other files (a label renamed, added or removed), or another cell size.
bool ThumbnailArrayNeedsRebuild(const CThumbnailArray& array, const QString& folder, const QStringList& paths,
    int cellWidth, int cellHeight);

// Makes the array hold the folder's labels: rebuilt when needed, else kept
// with its pictures, less those whose label or picture changed since they
// were read (they are read again when next laid out or painted). True when
// it was rebuilt.
bool FillThumbnailArray(CThumbnailArray& array, const QString& folder, int cellWidth, int cellHeight);

// The rectangle a picture of that size takes in a cell: fitted into the cell
// less 5 pixels left, top and right and 25 at the bottom, aspect kept, centred.
CRect FitThumbnail(const CRect& cell, int pictureWidth, int pictureHeight);

// Whether the entry's picture is to be read: it has none, none is being
// read, and its files are not those a read found no picture in.
bool ThumbnailReadWanted(const tagTHUMBNAIL& entry);

// Fits the entry's picture into its cell, resizing the bitmap only when its
// size changes. An entry without a picture keeps an empty picture rectangle.
void FitThumbnailPicture(tagTHUMBNAIL& entry);

// Takes the read of the entry's picture: a picture is fitted into its cell;
// a read without one is remembered with the files it was made under.
void TakeThumbnailRead(tagTHUMBNAIL& entry, tagTHUMBPICTURE&& read);
