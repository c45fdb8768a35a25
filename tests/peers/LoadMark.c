/* A shared library that leaves a mark when it is loaded: its constructor
   writes the file named by QV_LOAD_MARK. A test that finds no mark after
   handing a label this library knows that nothing loaded it. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void LeaveMark(void)
{
    const char* path = getenv("QV_LOAD_MARK");
    FILE* file = path ? fopen(path, "w") : NULL;
    if (file) {
        fputs("loaded\n", file);
        fclose(file);
    }
}
