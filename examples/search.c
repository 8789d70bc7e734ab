/* search.c - substring and character search: where is "river" in a line? */
#include <qorch.h>
#include <stdio.h>
#include <string.h>

/* Looks for a word from both ends of a line and for a comma from the front, then checks the
   zero-based offsets. */
int main(void)
{
    const char* text = "We went down the river, then up the river again.";
    const Qor32s len = (Qor32s)strlen(text);
    Qor32s first = -1, last = -1, comma = -1;
    if (qorsFind_8u((const Qor8u*)text, len, (const Qor8u*)"river", 5, &first) != qorStsOk) return 1;
    if (qorsFindRev_8u((const Qor8u*)text, len, (const Qor8u*)"river", 5, &last) != qorStsOk) return 1;
    if (qorsFindC_8u((const Qor8u*)text, len, ',', &comma) != qorStsOk) return 1;
    printf("first river at %d, last at %d, comma at %d\n", first, last, comma);
    /* The first "river" fills offsets 17 to 21, which puts the comma at 22. */
    return first == 17 && last == 36 && comma == 22 ? 0 : 1;
}
