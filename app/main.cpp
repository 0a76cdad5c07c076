// The program entry: the application titled "Kovra 16", its windows made in order, the event loop.
#include "app/KovraU.h"

#include "platform/core/FileUtils.h"
#include "platform/gui/Application.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetParams(argc, argv);
    Application->Initialize();
    Application->SetTitle("Kovra 16");
    CreateAutoForms();
    Application->Run();
    DestroyAutoForms();
    return 0;
}
