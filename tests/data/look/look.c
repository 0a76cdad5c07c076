/* A small C file for the look check: keywords, comments, strings, numbers. */
#include <stdio.h>

// the count of greetings
static const int count = 3;

int main(void)
{
    for (int i = 0; i < count; i++)
        printf("Hello, %d\n", i + 42);
    return NULL == 0 ? 0 : 1;
}
