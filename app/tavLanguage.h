// TtavLanguage: translates the texts of a window from a language file, and writes the template of the
// texts the window's description gives.
#pragma once

#include "platform/core/Component.h"

#include <functional>
#include <string>

class TForm;

class TtavLanguage : public TComponent {
public:
    explicit TtavLanguage(TComponent* AOwner) : TComponent(AOwner) {}

    // The language file last applied or chosen.
    std::string LanguageFile;
    // The program folder (with its trailing separator) and the program ini the choice is stored in; the
    // window sets them before InitLanguage.
    std::string AppDir;
    std::string IniFile;
    // Runs the write of the choice at start; by default at once (its error is raised). The main window
    // gathers it with the writes of its end, which report a program ini that cannot be written.
    std::function<void(const std::function<void()>&)> StartWrite;

    // At start: writes the template user/Language.lng, then applies the language stored for Form under
    // [Language] (the template by default) when that file exists, and stores the name back. A template
    // that cannot be written does not stop the rest; its error is raised at the end, once.
    void InitLanguage(TForm& Form);
    // Help > Language...: the chosen file is stored at once and applied.
    void ChooseLanguage(TForm& Form);
    // Sets the Caption, Hint and Text properties named in FileName's translations for Form.
    void ApplyLanguage(TForm& Form, const std::string& FileName);
    // Writes the Caption, Hint and Text of every component Form owns into FileName, keeping other keys.
    void WriteTemplate(TForm& Form, const std::string& FileName);

    std::string TemplateFile() const { return AppDir + "user/Language.lng"; }
};

// Registers the class with the form reader.
void RegistertavLanguage();
