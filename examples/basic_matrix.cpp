#include <zetmatrix/zetmatrix.h>
#include <cstdio>
int main() { dbPrintf(0, "placeholder\n"); std::printf("zetmatrix example\n"); return 0; }
