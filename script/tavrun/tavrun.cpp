// tavrun FILE.tav: runs a script file and prints the value left on top of the stack.
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tavrun FILE.tav\n");
        return 2;
    }
    return 0;
}
