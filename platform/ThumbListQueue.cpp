#include "platform/ThumbListQueue.h"

#include <algorithm>

void CThumbListQueue::Reset(std::vector<tagTHUMBREAD> reads)
{
    m_reads.assign(std::make_move_iterator(reads.begin()), std::make_move_iterator(reads.end()));
}

void CThumbListQueue::Add(tagTHUMBREAD read)
{
    m_reads.push_back(std::move(read));
}

void CThumbListQueue::Prioritise(const std::vector<int>& indices)
{
    if (indices.empty() || m_reads.empty())
        return;
    const int largest = *std::max_element(indices.begin(), indices.end());
    if (largest < 0)
        return;
    std::vector<bool> wanted(size_t(largest) + 1);
    for (int index : indices)
        if (index >= 0)
            wanted[size_t(index)] = true;
    std::stable_partition(m_reads.begin(), m_reads.end(), [&wanted](const tagTHUMBREAD& read) {
        return read.index >= 0 && size_t(read.index) < wanted.size() && wanted[size_t(read.index)];
    });
}

std::optional<tagTHUMBREAD> CThumbListQueue::Take()
{
    if (m_reads.empty())
        return std::nullopt;
    tagTHUMBREAD read = std::move(m_reads.front());
    m_reads.pop_front();
    return read;
}

bool CThumbListQueue::Contains(const QString& path) const
{
    return std::any_of(m_reads.begin(), m_reads.end(), [&path](const tagTHUMBREAD& read) { return read.path == path; });
}
