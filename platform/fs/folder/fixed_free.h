// A folder drive's fixed free figure (--free): new data on the drive uses
// it up and what a file loses is given back, so the drive takes no more
// than the figure it shows.
#pragma once
#include <cstdint>

class FixedFree {
public:
    explicit FixedFree(uint64_t bytes) : left_(bytes) {}
    uint64_t left() const { return left_; }
    // A file going from `from` to `to` bytes grows only by what is left and
    // gives back what it loses. Gives the size it may have.
    uint64_t resize(uint64_t from, uint64_t to) {
        if (to <= from) {
            left_ += from - to;
            return to;
        }
        uint64_t grow = to - from < left_ ? to - from : left_;
        left_ -= grow;
        return from + grow;
    }

private:
    uint64_t left_;
};
