#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Object.h"

// The most labels across one stock.
inline constexpr int kMaxStockColumns = 1000;

// One stock record (lengths in tenths of a millimetre).
struct tagPAPERINFO {
    QString category;
    QString name;
    int width = 1000;
    int height = 800;
    int leftMargin = 0;
    int columns = 1;
    int horizontalPitch = 0;
    int gapType = 0; // 0 gap between labels, 1 black mark, 2 continuous media
    int gapSize = 0;
    int gapOffset = 0;
    int type = 0; // 0 rectangle with rounded corners, 1 ellipse
    int cornerRadius = 0;
    QString backgroundImage;
    int backgroundOrientation = 0;
    int factory = 0; // 1 for a stock that comes with the program
    int variableLength = 0; // the label's length follows its content
    int additionalFeed = 0;

    bool operator==(const tagPAPERINFO&) const = default;
};

// The stock catalogue and the current stock of the open label.
class CPaper : public CObject
{
    QV_DECLARE_SERIAL(CPaper)
public:
    CPaper() = default;
    CPaper(const CPaper&) = delete;
    CPaper& operator=(const CPaper&) = delete;

    void Serialize(CArchive& ar) override;

    // The stock files, then the named stock, else "100 x 80", else the first.
    void LoadAndSelect(const QString& name);
    bool LoadStockFiles();
    // Writes the operator's stocks to "Stock2.ovk"; deletes it when there are
    // none. A failed write is reported and leaves the old file as it was.
    bool SaveUserStock();
    bool Select(const QString& name);
    bool Add(const tagPAPERINFO& info);
    void Remove(const QString& name);
    // The named stock, or the current one for an empty name.
    bool GetInfo(const QString& name, tagPAPERINFO& info) const;
    // Each category once, and the names of one category, in catalogue order;
    // the stock dialogs fill their lists from them.
    QStringList GetCategories() const;
    QStringList GetNames(const QString& category) const;
    void RemoveAll();

    // The catalogue, the current stock and the label orientation as they are,
    // so that a label read that fails can leave them untouched.
    struct Snapshot {
        tagPAPERINFO current;
        std::vector<tagPAPERINFO> records;
        int orientation = 1;
    };
    Snapshot TakeSnapshot() const;
    void RestoreSnapshot(const Snapshot& snapshot);
    int GetCount() const { return int(m_catalogue.size()); }

    // The current stock's width and height as displayed: exchanged when the
    // label is turned.
    int GetOrientedWidth() const;
    int GetOrientedHeight() const;
    int GetAcrossWidth() const;
    int GetMediaWidth() const;
    // The stock's own width and height in display units, with the locale's
    // decimal separator.
    QString FormatWidth() const;
    QString FormatHeight() const;
    void GetPrintableRect(CRect& rect) const;

    // Whether the stock file can hold the text, or every text of the record.
    static bool FitsStockFile(const QString& text);
    static bool FitsStockFile(const tagPAPERINFO& info);
    // A text typed for a stock that the stock file cannot hold is refused
    // with a message naming it, so that no stock is dropped at exit.
    static bool CheckStockText(const QString& text);

    // The stock used when no stock file yields one.
    static tagPAPERINFO BuiltInStock();
    static QString StockFilePath();
    static QString UserStockFilePath();

    // The current stock. Add keeps it in step with the catalogue record of the
    // same name.
    tagPAPERINFO m_current;

private:
    bool LoadStockFile(const QString& path, int factory, bool& opened);
    // Makes the record current and sizes the canvas around it.
    void MakeCurrent(const tagPAPERINFO& info);

    std::map<QString, std::unique_ptr<tagPAPERINFO>> m_catalogue;
};

extern CPaper g_Paper;

// The canvas's margin around the label and its shadow offset, in label units,
// set when a stock is selected.
extern QSize g_CanvasMargin;
extern QSize g_CanvasShadow;
