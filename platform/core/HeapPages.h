// Large pages for the heap: a text of a million lines is a million small blocks, and on machines where each
// page fault is costly, touching their pages one by one makes loading several times slower than copying.
#pragma once

namespace core {
// Asks the C library to back its heap with transparent huge pages. The setting is read only when a
// process starts, so when it is not in force the process starts itself again once, with the same
// arguments and the setting added to its environment; when that is not possible it goes on as it is. The
// restarted process puts the environment back as it was, so the programs it starts do not inherit the setting.
// Call first thing in main, before any thread exists. An explicit glibc.malloc.hugetlb setting is kept.
void UseLargeHeapPages();
} // namespace core
