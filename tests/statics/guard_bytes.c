/* Loads a library, makes no call into it, and prints the first byte of each object whose offset in
 * the library is read from standard input (one hexadecimal offset a line), as "offset byte". */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s LIBRARY < offsets\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    struct link_map* map = NULL;
    if (library == NULL || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    unsigned long offset;
    while (scanf("%lx", &offset) == 1)
        printf("%lx %u\n", offset, *(const unsigned char*)(map->l_addr + offset));
    return 0;
}
