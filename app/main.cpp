// The program entry: the application titled "Kovra 16", its windows made in order, the event loop.
#include "app/KovraU.h"

#include "platform/core/FileUtils.h"
#include "platform/gui/Application.h"
#include "platform/gui/FirstPaint.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetParams(argc, argv);
    Application->Initialize();
    Application->SetTitle("Kovra 16");
    CreateAutoForms();
    // Start-up measurements end the program once its window is on the screen.
    if (const char* exit = std::getenv("KOVRA_EXIT_AFTER_PAINT"); exit != nullptr && *exit != '\0')
        ExitAfterFirstPaint();
    Application->Run();
    DestroyAutoForms();
    return 0;
}
