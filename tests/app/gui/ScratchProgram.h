// Test support for the main window: a scratch program folder with its user folder and its ini, the
// dialogs and the shell answered by the test, and small file helpers. Nothing is written outside the
// scratch folder, which is removed at the end.
#pragma once

#include "app/KovraU.h"
#include "app/qzFormIni.h"

#include "platform/core/FileUtils.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Shell.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kovra_test {

inline void WriteFile(const std::string& name, const std::string& text)
{
    std::ofstream(name, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A dialog a test makes lives as long as the program, as it does in the program (a dialog freed after a
// modal show leaves the window system a stale window for the next one); the end of the run frees it.
template <class TDialog>
TDialog* KeepDialog(TDialog* Existing)
{
    struct Kept : ::testing::Environment {
        std::vector<TForm*> forms;
        void TearDown() override
        {
            for (auto it = forms.rbegin(); it != forms.rend(); ++it)
                (*it)->Free();
            forms.clear();
        }
    };
    static Kept* kept = static_cast<Kept*>(::testing::AddGlobalTestEnvironment(new Kept));
    if (Existing)
        return Existing;
    auto* made = new TDialog(nullptr);
    kept->forms.push_back(made);
    return made;
}

class ScratchProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = folder_.path() + "/";
        CreateDir(root + "user");
        TKovraF::ProgramRoot = root;
        TKovraF::FormsFolder = std::string(KOVRA_RESOURCES) + "/forms/";
        ini = root + ExtractFileName(ChangeFileExt(ExeName(), ".ini"));
        TqzFormIni::ProgramIni = ini;
        SetDialogResponder([this](TDialogRequest& r) {
            requests.push_back(r);
            Answer(r);
            return true;
        });
        SetShellOpener([this](const TShellRequest& r) {
            launched.push_back(r);
            return true;
        });
    }
    void TearDown() override
    {
        if (form)
            form->Free();
        form = nullptr;
        SetDialogResponder(nullptr);
        SetShellOpener(nullptr);
        TKovraF::ProgramRoot.clear();
        TKovraF::FormsFolder.clear();
        TqzFormIni::ProgramIni.clear();
        const char* none[] = {"kovra"};
        SetParams(1, none);
    }
    // Answers a dialog or message box; each request is recorded before it is answered.
    virtual void Answer(TDialogRequest& request) = 0;

    bool Errors() const
    {
        for (const auto& r : requests)
            if (r.flags & MB_ICONERROR)
                return true;
        return false;
    }

    kovra_test::TempFolder folder_;
    std::string root; // the program folder, ending in '/'
    std::string ini;  // the program ini inside it
    TKovraF* form = nullptr;
    std::vector<TDialogRequest> requests;
    std::vector<TShellRequest> launched;
};

} // namespace kovra_test
