// TtavLanguage: language files applied to a window's components by property name, and the template.
#include "app/tavLanguage.h"

#include "app/core/LanguageFile.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FormReader.h"
#include "platform/gui/Forms.h"

#include <exception>
#include <unordered_map>

namespace {

// The program-ini section holding, under each form's name, the language file chosen for it.
constexpr const char* kIniSection = "Language";

} // namespace

void TtavLanguage::InitLanguage(TForm& Form)
{
    LanguageFile = TemplateFile();
    std::exception_ptr templateError;
    try {
        // The template is written first, so it exists before the stored name, which defaults to
        // it, is checked.
        WriteTemplate(Form, LanguageFile);
    } catch (...) {
        // The translation is optional: the window comes up with its own texts all the same.
        templateError = std::current_exception();
    }
    // Without a stored entry the template path just computed is the default.
    LanguageFile = TPrivateProfile::Read(IniFile, kIniSection, Form.Name(), LanguageFile);
    if (FileExists(LanguageFile))
        ApplyLanguage(Form, LanguageFile);
    // The lambda captures Form and this by reference, so a StartWrite that defers it needs both to
    // outlive the call.
    auto store = [&] { TPrivateProfile::Write(IniFile, kIniSection, Form.Name(), LanguageFile); };
    if (StartWrite)
        StartWrite(store);
    else
        store();
    // The template's error is raised only after the language is applied and the store is handed
    // on, so the rest happens regardless.
    if (templateError)
        std::rethrow_exception(templateError);
}

void TtavLanguage::ChooseLanguage(TForm& Form)
{
    TOpenDialog dialog(nullptr);
    dialog.InitialDir = AppDir + "user/";
    dialog.Filter = "Language Files |*.lng";
    // A cancelled dialog changes neither LanguageFile nor the ini.
    if (!dialog.Execute())
        return;
    LanguageFile = dialog.FileName;
    // The choice is stored even when the file does not exist; it is then just not applied.
    TPrivateProfile::Write(IniFile, kIniSection, Form.Name(), LanguageFile);
    if (FileExists(LanguageFile))
        ApplyLanguage(Form, LanguageFile);
}

void TtavLanguage::ApplyLanguage(TForm& Form, const std::string& FileName)
{
    const std::vector<language::TEntry> entries = language::FormEntries(TPrivateProfile(FileName), Form.Name());
    if (entries.empty())
        return;
    std::unordered_map<std::string, TComponent*> byName; // upper-case name → the first component so named
    for (int i = 0; i < Form.ComponentCount(); ++i) {
        TComponent* c = Form.Components(i);
        // Names compare case-insensitively; emplace keeps the first of two components whose names
        // differ only in case.
        if (!c->Name().empty())
            byName.emplace(AnsiUpperCase(c->Name()), c);
    }
    for (const language::TEntry& e : entries) {
        auto it = byName.find(AnsiUpperCase(e.component));
        if (it != byName.end())
            SetStringProperty(it->second, e.property, e.value); // false for anything but a text property
    }
}

void TtavLanguage::WriteTemplate(TForm& Form, const std::string& FileName)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < Form.ComponentCount(); ++i) {
        TComponent* c = Form.Components(i);
        // Unnamed components are skipped: ApplyLanguage finds components by name only.
        if (c->Name().empty())
            continue;
        for (const char* property : {"Caption", "Hint", "Text"}) {
            std::string text;
            std::pair<std::string, std::string> entry;
            // A property gives an entry only when the component has it as a text property and
            // TemplateEntry accepts it.
            if (GetStringProperty(c, property, text) &&
                language::TemplateEntry(Form.Name(), c->Name(), property, text, entry))
                entries.push_back(std::move(entry));
        }
    }
    TPrivateProfile file(FileName);
    file.SetStrings(language::kWriteSection, entries);
    // A template as it stood is not written again: most starts write nothing.
    if (file.Changed())
        file.Save();
}

void RegistertavLanguage()
{
    TClassRegistry& registry = TClassRegistry::Instance();
    // Registering twice is avoided by looking the name up first.
    if (!registry.Find("TtavLanguage"))
        registry.Register<TtavLanguage>("TtavLanguage", "TComponent");
}
