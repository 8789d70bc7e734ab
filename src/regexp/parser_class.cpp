/*
 * parser_class.cpp - bracket classes in the main pass (reParseClass):
 * members, ranges and their checks, escapes inside classes, "\Q...\E",
 * UTF-8 sequences decoded into code points, POSIX classes, and the checks
 * at the closing "]".
 *
 * A member is read as an item: a single character (which may start or end
 * a range), a class escape, a property, a POSIX class, or nothing (an
 * ignored "\E"). A "-" after a single character starts a range unless the
 * "]" follows it; when the item after the "-" is not a single character,
 * the range is undone and the "-" is a member of its own.
 */
#include "regexp/parser.h"
#include "regexp/unicode.h"

namespace {

enum ItemKind { itemSingle, itemType, itemProperty, itemPosix, itemIgnored, itemQuoteEmpty, itemQuoteStart };

struct Item {
    ItemKind kind;
    Qor32s value;     /* single: the character; type: the letter */
    bool codePoint;   /* single: a reOpCodePoint member ("\x{...}", UTF-8 of 256 or more) */
    bool quoted;      /* single: from "\Q...\E" (a range end is not checked) */
    bool decoded;     /* single: a multi-unit UTF-8 sequence of the pattern */
    Qor32s errAt;     /* single: the offset reported for a reversed range */
    Qor32s end;       /* the offset after the item */
    int posix;        /* POSIX: name index */
    bool negated;     /* POSIX, property */
    Qor32s delim;     /* single: a POSIX delimiter that follows as a member of its own, or -1 */
};

QorStatus fail(ReParser* ps, QorStatus st, Qor32s offset)
{
    ps->errOffset = offset;
    return st;
}

/* Reads the item at ps->pos inside a class (not in quote mode). */
QorStatus readItem(ReParser* ps, Item* it)
{
    const char* pat = ps->pat;
    const Qor32s at = ps->pos;
    const Qor8u c = static_cast<Qor8u>(pat[at]);
    it->codePoint = false;
    it->decoded = false;
    it->quoted = false;
    it->errAt = at;
    it->delim = -1;
    if (c == '[' && (pat[at + 1] == ':' || pat[at + 1] == '.' || pat[at + 1] == '=')) {
        const Qor32s n = rePosixAt(pat, at, &it->posix, &it->negated);
        if (n > 0) {
            it->kind = itemPosix;
            it->end = at + n;
            return qorStsOk;
        }
        const char delim = pat[at + 1];
        Qor32s q = at + 2;
        while (pat[q] != 0 && pat[q] != delim)
            ++q;
        if (pat[q] == delim && (pat[q + 1] == ']' || pat[q + 1] == 0))
            return fail(ps, qorStsRegExpBadClass, at);
        /* "[" and the delimiter are two members; reading goes on after them. */
        it->kind = itemSingle;
        it->value = '[';
        it->delim = static_cast<Qor8u>(delim);
        it->end = at + 2;
        return qorStsOk;
    }
    if (c != '\\') {
        if ((c == ':' || c == '.' || c == '=') && at > 0 && pat[at - 1] == '[') {
            for (Qor32s q = at + 1; pat[q] != 0 && pat[q] != ']'; ++q)
                if (pat[q] == static_cast<char>(c))
                    return fail(ps, qorStsRegExpBadClass, at);
        }
        it->kind = itemSingle;
        if (c >= 128) {
            Qor32s n;
            it->value = reDecodeUtf8Text(pat + at, 6, &n);  /* stops at the terminating zero */
            it->codePoint = it->value >= 256;
            it->decoded = n > 1;
            it->end = at + n;
        } else {
            it->value = c;
            it->end = at + 1;
        }
        return qorStsOk;
    }
    const char e = pat[at + 1];
    it->kind = itemSingle;
    it->errAt = at + 1;
    it->end = at + 2;
    ReEscapeValue ev;
    switch (reReadEscapeValue(pat, at, &ev)) {
    case reEscapeValueRead:
        it->value = ev.value;
        it->codePoint = ev.codePoint;
        it->errAt = ev.lastAt;
        it->end = ev.end;
        return qorStsOk;
    case reEscapeNoBrace:
        return fail(ps, qorStsRegExpBadEscape, ev.end);
    case reEscapeCutOff:
        return fail(ps, qorStsRegExpBadSyntax, at);
    case reEscapeOther:
        break;
    }
    switch (e) {
    case 0:
        return fail(ps, qorStsRegExpBadSyntax, at);
    case 'd': case 'D': case 's': case 'S': case 'w': case 'W':
        it->kind = itemType;
        it->value = e;
        return qorStsOk;
    case 'p': case 'P':
        it->kind = itemProperty;
        it->negated = e == 'P';
        return qorStsOk;
    case 'E':
        it->kind = itemIgnored;
        return qorStsOk;
    case 'Q':
        if (pat[at + 2] == '\\' && pat[at + 3] == 'E') {
            it->kind = itemQuoteEmpty;
            it->end = at + 4;
        } else {
            it->kind = itemQuoteStart;
        }
        return qorStsOk;
    case ']': it->value = ']'; return qorStsOk;
    case 'b': it->value = 8; return qorStsOk;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
        Qor32s q = 0;
        it->value = reReadOctal(pat, at + 1, 3, &q);
        it->errAt = q - 1;
        it->end = q;
        return qorStsOk;
    }
    case '8': case '9':
        it->value = 0;
        it->errAt = at;
        it->end = at + 1; /* the digit is read again as a member */
        return qorStsOk;
    default:
        it->value = static_cast<Qor8u>(e);
        it->errAt = at;
        return qorStsOk;
    }
}

/* Appends the nodes of a non-single item. */
QorStatus emitItem(ReParser* ps, const Item& it)
{
    ReEmitter* em = &ps->em;
    switch (it.kind) {
    case itemType:
        reEmitClassType(em, it.value);
        break;
    case itemPosix:
        reEmitPosix(em, it.posix, it.negated);
        break;
    case itemProperty: {
        const char* cur = ps->pat + ps->pos + 1;
        if (!reEmitProperty(em, &cur, it.negated ? -1 : 0))
            return fail(ps, qorStsRegExpBadEscape, static_cast<Qor32s>(cur - ps->pat));
        ps->pos = static_cast<Qor32s>(cur - ps->pat);
        return qorStsOk;
    }
    default:
        break;
    }
    ps->pos = it.end;
    return qorStsOk;
}

} // namespace

QorStatus reParseClass(ReParser* ps)
{
    const char* pat = ps->pat;
    ReEmitter* em = &ps->em;
    Qor32s p = ps->pos + 1;
    const bool negated = pat[p] == '^';
    if (negated)
        ++p;
    const Qor32s header = reEmitClassOpen(em, negated);

    /* The last member when it is a single character that may start a
     * range: its node index and value; -1 otherwise. */
    Qor32s lastIdx = -1;
    Qor32s lastValue = 0;
    bool quote = false;
    if (pat[p] == ']' || pat[p] == '-') {
        lastValue = static_cast<Qor8u>(pat[p]);
        lastIdx = reEmitClassChar(em, lastValue, false);
        ++p;
    }
    ps->pos = p;
    for (;;) {
        if (em->overflow)
            return qorStsOk; /* reported by the main loop */
        p = ps->pos;
        const char c = pat[p];
        if (c == 0)
            return fail(ps, qorStsRegExpBadClass, ps->len);
        Item it;
        if (quote) {
            if (c == '\\' && pat[p + 1] == 'E') {
                quote = false;
                ps->pos = p + 2;
                continue;
            }
            it.kind = itemSingle;
            it.value = static_cast<Qor8u>(c);
            it.codePoint = false;
            it.decoded = false;
            it.quoted = true;
            it.errAt = p;
            it.end = p + 1;
            it.delim = -1;
        } else {
            if (c == ']') {
                ps->pos = p + 1;
                break;
            }
            /* A "-" after a single character, not just before "]", starts a
             * range: read its end. */
            if (c == '-' && lastIdx >= 0 && pat[p + 1] != ']') {
                Qor32s q = p + 1;
                Item end;
                for (;;) {
                    if (pat[q] == 0)
                        return fail(ps, qorStsRegExpBadClass, ps->len);
                    if (quote) {
                        end.kind = itemSingle;
                        end.value = static_cast<Qor8u>(pat[q]);
                        end.codePoint = false;
                        end.quoted = true;
                        end.errAt = q;
                        end.end = q + 1;
                        end.delim = -1;
                        if (pat[q] == '\\' && pat[q + 1] == 'E') {
                            quote = false;
                            q += 2;
                            continue;
                        }
                        break;
                    }
                    if (pat[q] == ']') {
                        end.kind = itemQuoteEmpty; /* nothing came: the "-" is a member */
                        end.end = q;
                        break;
                    }
                    ps->pos = q;
                    const QorStatus st = readItem(ps, &end);
                    if (st != qorStsOk)
                        return st;
                    if (end.kind == itemIgnored) {
                        q = end.end;
                        continue;
                    }
                    if (end.kind == itemQuoteStart) {
                        quote = true;
                        q = end.end;
                        continue;
                    }
                    break;
                }
                if (end.kind == itemSingle) {
                    if (!end.quoted && static_cast<Qor32u>(end.value) < static_cast<Qor32u>(lastValue))
                        return fail(ps, qorStsRegExpBadClass, end.errAt);
                    reEmitClassRange(em, lastIdx, lastValue, end.value);
                    lastIdx = -1;
                    if (end.delim >= 0) {
                        lastValue = end.delim;
                        lastIdx = reEmitClassChar(em, end.delim, false);
                    }
                    ps->pos = end.end;
                    continue;
                }
                /* Undone: the start stays, the "-" becomes a member. */
                reEmitClassChar(em, '-', false);
                lastIdx = -1;
                ps->pos = q;
                if (end.kind == itemQuoteEmpty) {
                    ps->pos = end.end;
                    continue;
                }
                const QorStatus st = emitItem(ps, end);
                if (st != qorStsOk)
                    return st;
                continue;
            }
            const QorStatus st = readItem(ps, &it);
            if (st != qorStsOk)
                return st;
        }
        switch (it.kind) {
        case itemSingle:
            lastValue = it.value;
            lastIdx = reEmitClassChar(em, it.value, it.codePoint, it.decoded);
            if (it.delim >= 0) {
                lastValue = it.delim;
                lastIdx = reEmitClassChar(em, it.delim, false);
            }
            ps->pos = it.end;
            break;
        case itemIgnored:
        case itemQuoteEmpty:
            ps->pos = it.end;
            break;
        case itemQuoteStart:
            quote = true;
            ps->pos = it.end;
            break;
        default: {
            lastIdx = -1;
            const QorStatus st = emitItem(ps, it);
            if (st != qorStsOk)
                return st;
            break;
        }
        }
    }
    const ReClassResult r = reEmitClassClose(em, header);
    if (r != reClassOk)
        return fail(ps, qorStsRegExpBadSyntax, ps->pos - 1);
    return qorStsOk;
}
