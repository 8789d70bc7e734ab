/* A C program built against an installed prefix with pkg-config. */
#include <qorch.h>
#include <stdio.h>
#include <string.h>

int main(void)
{
    const QorLibraryVersion* v = qorchGetLibVersion();
    const Qor8u text[] = "needle in a haystack";
    Qor32s pos = -2;
    if (v == NULL || v->major != 6 || strcmp(v->fileName, "qorchs8-6.1.dll") != 0) return 1;
    if (qorsFindC_8u(text, (Qor32s)strlen((const char*)text), 'h', &pos) != qorStsOk || pos != 12) return 2;
    printf("%s %d\n", v->versionText, pos);
    return 0;
}
