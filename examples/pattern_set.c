/* pattern_set.c - several patterns searched with one call. */
#include <qorch.h>
#include <stdio.h>
#include <string.h>

/* Compiles three patterns, adds each to one set under ids 100 to 102, and scans the text once for
   all of them. Each result gets its own row of match records. The exit code is 0 only for counts
   of 2, 2 and 1. */
int main(void)
{
    const char* text = "Tom and Huck met Jim by the river; Tom laughed.";
    const char* patterns[3] = {"Tom", "Huck|Jim", "r[a-z]+r"};
    QorsRegExp* re[3];
    QorsRegExpMulti* set = NULL;
    QorsRegExpMatch matches[3][8];
    QorsRegExpMultiResult results[3];
    Qor32s i, errOffset;
    if (qorsRegExpMultiInitAlloc(&set, 3) != qorStsOk) return 1;
    for (i = 0; i < 3; ++i) {
        if (qorsRegExpInitAlloc(patterns[i], "g", &re[i], &errOffset) != qorStsOk) return 1;
        if (qorsRegExpMultiAdd(re[i], 100 + i, set) != qorStsOk) return 1;
        /* Goes in as the room in the row and comes back as the number of matches found. */
        results[i].numMatches = 8;
        results[i].matches = matches[i];
    }
    if (qorsRegExpMultiFind_8u((const Qor8u*)text, (Qor32s)strlen(text), results, set) != qorStsOk) return 1;
    for (i = 0; i < 3; ++i)
        printf("pattern %d (%s): status %d, %d matches\n", results[i].id, patterns[i], results[i].status,
               results[i].numMatches);
    qorsRegExpMultiFree(set);
    for (i = 0; i < 3; ++i) qorsRegExpFree(re[i]);
    return results[0].numMatches == 2 && results[1].numMatches == 2 && results[2].numMatches == 1 ? 0 : 1;
}
