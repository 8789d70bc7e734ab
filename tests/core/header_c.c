/* The public header compiles as C99 and the shared library links from C. */
#include "qorch.h"
#include <stdio.h>
#include <string.h>

int main(void)
{
    const QorLibraryVersion* v = qorchGetLibVersion();
    Qor32s pos = 0;
    const Qor8u s[] = {1, 2, 3, 2};
    if (v != qorchGetLibVersion()) return 1;
    if (v->major != 6 || v->minor != 1 || v->build != 137 || v->revision != 742) return 2;
    /* The code holds zero bytes, so all four are compared with memcmp; strcmp would stop at the
       first. */
    if (memcmp(v->targetCode, "s8\0\0", 4) != 0) return 3;
    if (strcmp(v->versionText, "6.1 build 137.20") != 0 || strcmp(v->buildDate, "Jun 10 2009") != 0) return 4;
    /* The value 2 stands at indexes 1 and 3, and the reverse search must report 3. */
    if (qorsFindRevC_8u(s, 4, 2, &pos) != qorStsOk || pos != 3) return 5;
    if (qorsFindRevC_8u(NULL, -1, 2, &pos) != qorStsNullPtr) return 6;
    puts("ok");
    return 0;
}
