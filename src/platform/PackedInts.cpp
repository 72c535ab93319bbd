/*
 * Keeps a long list of 64-bit integers compressed: new numbers gather uncompressed in tail_, and
 * when that holds kBlock of them seal() packs them into a block of fixed-width offsets from the
 * block's smallest. Reads go from a position to its block by blockOf() and from there to one
 * offset. Blocks, starts_ and tailStart_ must change together, since positions below tailStart_
 * lie in blocks and the others in tail_.
 */
#include "platform/PackedInts.h"

#include <algorithm>
#include <cstring>

namespace jet {

namespace {

// Sorts row ids ascending by their offsets from the smallest, sixteen bits at a time: a
// million ids of a date range take a few milliseconds, where a comparison sort takes tens.
void radixSort(std::vector<qint64>& ids)
{
    if (ids.size() < 2)
        return;
    const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
    const qint64 base = *low;
    const quint64 spread = quint64(*high) - quint64(base);
    std::vector<qint64> other(ids.size());
    std::vector<size_t> counts(size_t(1) << 16);
    // A pass runs for each 16-bit digit up to the highest one the spread has: a spread of 70000
    // takes two, since 70000 >> 16 is 1 and 70000 >> 32 is 0.
    for (int shift = 0; shift < 64 && (spread >> shift) != 0; shift += 16) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const qint64 id : ids)
            ++counts[size_t((quint64(id) - quint64(base)) >> shift) & 0xFFFF];
        size_t sum = 0;
        for (size_t& c : counts) {
            const size_t here = c;
            c = sum;
            sum += here;
        }
        // Ids with equal digits keep the order of the pass before; without that the lower digits
        // would no longer count.
        for (const qint64 id : ids)
            other[counts[size_t((quint64(id) - quint64(base)) >> shift) & 0xFFFF]++] = id;
        ids.swap(other);
    }
}

} // namespace

qint64 PackedInts::Block::at(int i) const
{
    quint64 offset = 0;
    std::memcpy(&offset, packed.data() + size_t(i) * size_t(width), sizeof offset);
    // Reading eight bytes also picks up the offsets that follow, which the mask removes. Width 0
    // gives the mask 0; width 8 must skip the shift by 64, which is undefined.
    if (width < 8)
        offset &= (quint64(1) << (8 * width)) - 1;
    return qint64(quint64(base) + offset);
}

PackedInts::Block PackedInts::pack(const qint64* ids, int count)
{
    Block b;
    b.count = count;
    const auto [low, high] = std::minmax_element(ids, ids + count);
    b.base = *low;
    const quint64 spread = quint64(*high) - quint64(b.base);
    b.width = 0;
    // A spread of 300 gives width 2 (300 >> 8 is 1, 300 >> 16 is 0), a spread of 0 gives width 0.
    while (b.width < 8 && (spread >> (8 * b.width)) != 0)
        ++b.width;
    // eight spare bytes: every offset is read as a whole word
    b.packed.assign(size_t(count) * size_t(b.width) + 8, 0);
    // each offset is written as a whole word: its upper bytes, beyond its width, are the
    // room of the next one, written after it
    unsigned char* out = b.packed.data();
    for (int i = 0; i < count; ++i, out += b.width) {
        const quint64 offset = quint64(ids[i]) - quint64(b.base);
        std::memcpy(out, &offset, sizeof offset);
    }
    return b;
}

void PackedInts::unpack(const Block& b, std::vector<qint64>& out)
{
    for (int i = 0; i < b.count; ++i)
        out.push_back(b.at(i));
}

size_t PackedInts::blockOf(size_t at) const
{
    if (uniform_)
        return at / kBlock;
    // The last block starting at or before the position: with starts 0, 4095 and 8191, position
    // 4095 gives block 1.
    return size_t(std::upper_bound(starts_.begin(), starts_.end(), int(at)) - starts_.begin()) - 1;
}

qint64 PackedInts::packedAt(size_t at) const
{
    const size_t n = blockOf(at);
    return blocks_[n].at(int(at) - starts_[n]);
}

void PackedInts::seal()
{
    blocks_.push_back(pack(tail_.data(), int(tail_.size())));
    starts_.push_back(tailStart_);
    tailStart_ += int(tail_.size());
    tail_.clear();
}

void PackedInts::erase(size_t at)
{
    if (at >= size_t(tailStart_)) {
        tail_.erase(tail_.begin() + qsizetype(at - size_t(tailStart_)));
        return;
    }
    // the block is packed again without the id; the blocks after it start one earlier
    size_t n = blockOf(at);
    std::vector<qint64> ids;
    unpack(blocks_[n], ids);
    ids.erase(ids.begin() + (qsizetype(at) - starts_[n]));
    if (ids.empty()) {
        blocks_.erase(blocks_.begin() + qsizetype(n));
        starts_.erase(starts_.begin() + qsizetype(n));
    } else {
        blocks_[n] = pack(ids.data(), int(ids.size()));
        // Where an emptied block was removed, n already names the one behind it; here that one is
        // at n + 1.
        ++n;
    }
    for (size_t k = n; k < starts_.size(); ++k)
        --starts_[k];
    --tailStart_;
    uniform_ = false;
}

void PackedInts::clear()
{
    blocks_.clear();
    starts_.clear();
    tail_.clear();
    tailStart_ = 0;
    uniform_ = true;
}

void PackedInts::assignSorted(std::vector<qint64> ids, bool descending)
{
    radixSort(ids);
    if (descending)
        std::reverse(ids.begin(), ids.end());
    clear();
    size_t at = 0;
    // Only whole blocks are packed, so uniform_ stays true: of 10000 ids two blocks take 8192 and
    // tail_ the last 1808.
    for (; at + kBlock <= ids.size(); at += kBlock) {
        blocks_.push_back(pack(ids.data() + at, kBlock));
        starts_.push_back(int(at));
    }
    tailStart_ = int(at);
    tail_.assign(ids.begin() + qsizetype(at), ids.end());
}

int PackedInts::find(qint64 id, bool ascending) const
{
    if (ascending) {
        size_t low = 0, high = size();
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            if ((*this)[mid] < id)
                low = mid + 1;
            else
                high = mid;
        }
        return low < size() && (*this)[low] == id ? int(low) : -1;
    }
    for (size_t n = 0; n < blocks_.size(); ++n) {
        const Block& b = blocks_[n];
        // base is the block's smallest id, so a smaller one cannot be here; no largest is kept, so
        // other blocks are read through.
        if (id < b.base)
            continue;
        for (int i = 0; i < b.count; ++i)
            if (b.at(i) == id)
                return starts_[n] + i;
    }
    for (size_t i = 0; i < tail_.size(); ++i)
        if (tail_[i] == id)
            return tailStart_ + int(i);
    return -1;
}

size_t PackedInts::bytes() const
{
    size_t total = tail_.capacity() * sizeof(qint64) + blocks_.capacity() * sizeof(Block) + starts_.capacity() * sizeof(int);
    for (const Block& b : blocks_)
        total += b.packed.capacity();
    return total;
}

} // namespace jet
