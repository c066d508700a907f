// Another user's program for the tests: exchanges two names in their folders over and
// over (one atomic exchange each time) until it is killed, as a user who may rename both
// could do while a backup runs. It tells the first exchange done and the first refused.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <path> <path>\n", argv[0]);
        return 2;
    }
    bool toldDone = false;
    bool toldRefused = false;
    for (;;) {
        if (::renameat2(AT_FDCWD, argv[1], AT_FDCWD, argv[2], RENAME_EXCHANGE) == 0) {
            if (!toldDone)
                std::printf("exchanged\n");
            toldDone = true;
        } else {
            if (!toldRefused)
                std::printf("refused: %s\n", std::strerror(errno));
            toldRefused = true;
        }
        std::fflush(stdout);
    }
}
