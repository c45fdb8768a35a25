#pragma once

#include <QString>

#include <deque>
#include <optional>
#include <vector>

// One cell's picture to read: the cell's place in the pane and its label.
struct tagTHUMBREAD {
    int index = 0;
    QString path;
};

// The pictures of a thumbnail pane still to read, in the order they are to
// be read; the cells in view can be moved to the front at any time. Not
// guarded: its owner holds the lock.
class CThumbListQueue
{
public:
    // The given reads in place of every one still waiting.
    void Reset(std::vector<tagTHUMBREAD> reads);
    void Add(tagTHUMBREAD read);
    // The waiting reads of those cells come first, in the order they waited;
    // the others keep their order behind them.
    void Prioritise(const std::vector<int>& indices);
    std::optional<tagTHUMBREAD> Take();
    bool IsEmpty() const { return m_reads.empty(); }
    int Count() const { return int(m_reads.size()); }
    // Whether a read of that label waits.
    bool Contains(const QString& path) const;

private:
    std::deque<tagTHUMBREAD> m_reads;
};
