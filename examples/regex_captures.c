/* regex_captures.c - every "name=number" pair of a line, with captures. */
#include <qorch.h>
#include <stdio.h>
#include <string.h>

int main(void)
{
    const char* text = "width=640 height=480 depth=24";
    QorsRegExp* re = NULL;
    Qor32s errOffset = 0;
    QorStatus st = qorsRegExpInitAlloc("(\\w+)=(\\d+)", "g", &re, &errOffset);
    if (st != qorStsOk) {
        printf("compile failed: %d at offset %d\n", st, errOffset);
        return 1;
    }
    /* With the option g and capturing groups, each match gives its captures. */
    QorsRegExpMatch m[16];
    Qor32s n = 16;
    st = qorsRegExpFind_8u((const Qor8u*)text, (Qor32s)strlen(text), re, m, &n);
    if (st != qorStsOk) return 1;
    for (Qor32s i = 0; i + 1 < n; i += 2)
        printf("%.*s -> %.*s\n", m[i].length, (const char*)m[i].start, m[i + 1].length, (const char*)m[i + 1].start);
    qorsRegExpFree(re);
    return n == 6 ? 0 : 1;
}
