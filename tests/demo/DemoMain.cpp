// The platform demo program: shows the demo window built from its form description.
#include "DemoForm.h"

#include <QApplication>

#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Application->Initialize();
    Application->SetTitle("Kovra demo");
    TDemoForm* form = nullptr;
    Application->CreateForm(form);
    form->ListBox1->SetItemIndex(1);
    form->Editor1->Lines = {"Hello from the demo", "second line"};
    // "text" opens on the text page with the editor focused (for screenshots of the caret).
    if (argc > 1 && std::string(argv[1]) == "text") {
        form->Pages->SetActivePageIndex(1);
        form->Show();
        form->Editor1->SetFocus();
    }
    Application->Run();
    return 0;
}
