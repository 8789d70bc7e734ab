/*
 * guard.h - test buffers placed against inaccessible pages, so that a read
 * or write one unit outside the buffer crashes the test at once.
 *
 *   GuardedRegion r(4096);          // [no access][4096 usable bytes][no access]
 *   Qor8u* a = r.endAt(n);          // n bytes ending exactly at the upper guard
 *   Qor8u* b = r.startAt();         // bytes starting exactly at the lower guard
 *   Qor16u* w = r.endAtAs<Qor16u>(n, 1);   // n units ending 1 byte below the guard
 *
 * The usable span is rounded up to whole pages and filled with 0xA5.
 */
#ifndef QORCH_TEST_GUARD_H
#define QORCH_TEST_GUARD_H

#include "qorch.h"

#include <cstddef>
#include <cstdint>

namespace qortest {

class GuardedRegion {
public:
    explicit GuardedRegion(size_t usableBytes);
    ~GuardedRegion();
    GuardedRegion(const GuardedRegion&) = delete;
    GuardedRegion& operator=(const GuardedRegion&) = delete;

    // Start of the usable bytes, directly after the lower guard page.
    Qor8u* startAt() const { return base_; }
    // Address such that [p, p + bytes) ends `slack` bytes below the upper guard.
    Qor8u* endAt(size_t bytes, size_t slack = 0) const { return base_ + size_ - bytes - slack; }
    size_t size() const { return size_; }

    template <typename T>
    T* endAtAs(size_t units, size_t slackBytes = 0) const
    {
        return reinterpret_cast<T*>(endAt(units * sizeof(T), slackBytes));
    }
    template <typename T>
    T* startAtAs(size_t offsetBytes = 0) const
    {
        return reinterpret_cast<T*>(base_ + offsetBytes);
    }
    // Fills the usable bytes with one value.
    void fill(Qor8u value) const;

private:
    Qor8u* mapping_ = nullptr;
    size_t mappingSize_ = 0;
    Qor8u* base_ = nullptr;
    size_t size_ = 0;
};

size_t pageSize();

// True when every byte of [p, p + n) equals value.
bool allBytesAre(const void* p, size_t n, Qor8u value);

} // namespace qortest

#endif
