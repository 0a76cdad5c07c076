// Prints the lock-key states the lock monitor reads at start, as the main window's panels show them:
// "caps=1 num=0 scroll=0". Run on a real display by lock_keys.sh.
#include "controls/KeyState.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TKeyState keys(nullptr);
    std::printf("caps=%d num=%d scroll=%d\n", keys.GetCapsLock(), keys.GetNumLock(), keys.GetScrollLock());
    return 0;
}
