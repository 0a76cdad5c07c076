/* Look check for the exporters: keywords, comments, strings, numbers,
   symbols, an entity and Cyrillic text in several attributes. */
#include <stdio.h>
#define LIMIT 42

/* Комментарий по-русски: Ёлка, ёжик, Жёлтый. */
static const char *greeting = "Привет, мир & <друзья>";

struct item {
	int value;	/* a tab before this comment */
	unsigned flags;
};

#define COPYRIGHT &copy; 2026 // an entity
static int sum(const struct item *list, unsigned count)
{
	int total = 0; // running total
	for (unsigned k = 0; k < count && k < LIMIT; ++k) {
		if (list[k].value > 0x7F)
			printf("item %u is large: %d\n", k, list[k].value);
		total += list[k].value * 3 - 1;
	}
	return total;
}

int main(void)
{
	struct item items[3] = {{1, 0}, {200, 1}, {-5, 2}};
	printf("%s {braces} \\ backslash\n", greeting);
	printf("sum = %d\n", sum(items, 3));
	return 0; /* Конец: Щука, Юла, Ящик. */
}
