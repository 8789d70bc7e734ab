/*
 * edit_reference.h - slow, obviously correct versions of the editing
 * functions over std::vector, for the edit tests and the edit fuzzer.
 * Each follows the plain result rule, not the library's algorithm.
 */
#ifndef QORCH_EDIT_REFERENCE_H
#define QORCH_EDIT_REFERENCE_H

#include "qorch.h"

#include <cstddef>
#include <vector>

namespace qorref {

using std::size_t;

template <typename T>
using Units = std::vector<T>;

// The entries one after another; with a delimiter, one before every entry
// but the first.
template <typename T>
Units<T> concat(const std::vector<Units<T>>& list);
template <typename T>
Units<T> concatDelim(const std::vector<Units<T>>& list, T delim);

// src with ins placed before unit at; src without the len units from at.
template <typename T>
Units<T> insert(const Units<T>& src, const Units<T>& ins, size_t at);
template <typename T>
Units<T> remove(const Units<T>& src, size_t at, size_t len);

// Every unit equal to oldVal becomes newVal.
template <typename T>
Units<T> replaceC(const Units<T>& src, T oldVal, T newVal);

// The result of splitting src at delim into slots of the given capacities.
template <typename T>
struct SplitResult {
    QorStatus status = qorStsOk;
    Qor32s numTokens = 0;            // what *numDst receives (on success or warning)
    std::vector<Units<T>> slots;     // what each used slot holds
    Qor32s failedSlot = -1;          // slot whose check fails, for errors
};
// capacities[i] < 0 marks a slot with a negative capacity; nullSlot a slot
// whose pointer is null (-1: none).
template <typename T>
SplitResult<T> split(const Units<T>& src, T delim, const std::vector<Qor32s>& capacities, Qor32s nullSlot = -1);

// Every token of src at delim: the pieces between delimiters, none after a
// delimiter that ends the source, none for an empty source.
template <typename T>
std::vector<Units<T>> tokens(const Units<T>& src, T delim);

enum class TrimEnds { Both, Start, End };

// The untrimmed run of src: start index and length.
struct Span {
    size_t start = 0;
    size_t len = 0;
};
template <typename T>
Span trim(const Units<T>& src, const Units<T>& set, TrimEnds ends);
// The same over raw pointers, for kernels working on caller buffers.
template <typename T>
Span trim(const T* src, size_t n, const T* set, size_t setLen, TrimEnds ends);

} // namespace qorref

#endif
