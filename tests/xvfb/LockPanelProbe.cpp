// A window with the lock monitor whose handlers print the lock states as the main window's panels show
// them ("caps=1 num=0"), each time the monitor tells of a lock key. Run on a real display by lock_panel.sh.
#include "controls/KeyState.h"
#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetCaption("Lock panels");
    form->SetBounds(40, 40, 320, 200);
    TKeyState keys(form);
    const TNotifyEvent show = [&keys](TObject*) {
        std::printf("caps=%d num=%d\n", keys.GetCapsLock(), keys.GetNumLock());
        std::fflush(stdout);
    };
    keys.OnCapsLock = show;
    keys.OnNumLock = show;
    Application->Run();
    delete form;
    return 0;
}
