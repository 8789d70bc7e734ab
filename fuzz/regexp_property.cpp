/*
 * regexp_property.cpp - fuzzes ownRegExpProperty on random text after "\p"
 * or "\P" (the first input byte chooses: odd for "\P"). The text is
 * zero-terminated with the terminator as the last byte before an
 * inaccessible page, so any read past it crashes; the node array has a
 * canary node on either side of the one slot a property may fill.
 * Checked: the result is 0 or -1; on success exactly one node of a
 * property opcode is appended and the cursor lies after the "p"/"P" and not
 * past the terminator; on failure nothing is appended and the cursor lies
 * within the text, terminator included.
 */
#include "regexp/unicode.h"
#include "support/guard.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool sameBytes(const QorsRegExpNode& a, Qor8u value)
{
    const Qor8u* p = reinterpret_cast<const Qor8u*>(&a);
    for (size_t i = 0; i < sizeof a; ++i)
        if (p[i] != value)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 16384)
        return 0;
    const char letter = (data[0] & 1) ? 'P' : 'p';
    const Qor32s negated = letter == 'P' ? -1 : 0;
    // "p" + the rest of the input + a zero; an embedded zero ends it sooner.
    const size_t textLen = size;  // letter + (size - 1) bytes
    static qortest::GuardedRegion* region = new qortest::GuardedRegion(16384 + 2);
    char* text = reinterpret_cast<char*>(region->endAt(textLen + 1));
    text[0] = letter;
    std::memcpy(text + 1, data + 1, size - 1);
    text[textLen] = '\0';
    const size_t end = std::strlen(text);

    QorsRegExpNode program[3];
    std::memset(program, 0x5A, sizeof program);
    Qor32s next = 1;
    const char* cursor = text;
    const Qor32s r = ownRegExpProperty(&cursor, program, &next, negated);
    require(sameBytes(program[0], 0x5A) && sameBytes(program[2], 0x5A));
    require(cursor >= text && cursor <= text + end);
    if (r == 0) {
        require(next == 2 && cursor >= text + 2);
        const Qor32u op = program[1].w0;
        require(op == reOpProperty || op == reOpRange || op == reOpRangeSet);
    } else {
        require(r == -1 && next == 1 && sameBytes(program[1], 0x5A));
        require(cursor >= text + 1);
    }
    return 0;
}
