#pragma once
#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace jet {

// A long list of 64-bit numbers, packed: the row ids of a result in result order, the cells
// of a report column. A list over ten million fuellings holds ten million of them: they are
// kept in blocks, each as offsets from the block's smallest number in as few bytes as the
// block's spread needs (none where the block holds one number only, one or two for ids in
// table order or a quantity, three or four for a list sorted by another column; eight only
// at the type's limits), and the store grows without ever copying what it holds. The
// newest numbers wait in a plain block until it is full.
class PackedInts {
public:
    static constexpr int kBlock = 4096;

    size_t size() const { return size_t(tailStart_) + tail_.size(); }
    bool empty() const { return size() == 0; }
    // the newest numbers, just added, are read on the spot: the load of a report reads
    // every value back as it goes
    qint64 operator[](size_t at) const
    {
        return at >= size_t(tailStart_) ? tail_[at - size_t(tailStart_)] : packedAt(at);
    }
    qint64 back() const { return (*this)[size() - 1]; }
    void push_back(qint64 id)
    {
        tail_.push_back(id);
        if (tail_.size() == size_t(kBlock))
            seal();
    }
    void erase(size_t at);
    void clear();
    // Takes these ids in place of those held, sorted first: the row ids of a result read
    // in another order than the one it is shown in.
    void assignSorted(std::vector<qint64> ids, bool descending);
    // The first position of an id, -1 when it is not there: by bisection where the ids
    // ascend, else by a pass over all of them.
    int find(qint64 id, bool ascending) const;

    // The bytes the ids take: for tests and benchmarks.
    size_t bytes() const;

private:
    struct Block {
        qint64 base = 0;        // the smallest id of the block
        int count = 0;
        int width = 0;          // bytes per offset, 0 when every number is the same
        std::vector<unsigned char> packed;   // count * width bytes and 8 spare
        qint64 at(int i) const;
    };
    static Block pack(const qint64* ids, int count);
    static void unpack(const Block& b, std::vector<qint64>& out);
    size_t blockOf(size_t at) const;
    qint64 packedAt(size_t at) const;
    void seal();

    std::vector<Block> blocks_;
    std::vector<int> starts_;       // the position of each block's first id
    bool uniform_ = true;           // every block holds kBlock ids: no search for a block
    int tailStart_ = 0;
    std::vector<qint64> tail_;
};

} // namespace jet
