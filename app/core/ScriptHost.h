// What the main window answers a running script: the host variables that read and change the edited
// document, includes from the user folder, and the one run at a time of the window's interpreter.
#pragma once

#include "platform/core/Variant.h"

#include <string>

class TtavScript;
class TObject;

// The document a script works on, as the window provides it. File names here are the disk's; the host
// turns them into the script's text and back.
class TScriptDocument {
public:
    virtual ~TScriptDocument() = default;
    virtual std::string SelText() = 0;
    // Replaces the selection (with nothing selected the text goes in at the caret).
    virtual void SetSelText(const std::string& Text) = 0;
    // Every line followed by CR LF.
    virtual std::string Text() = 0;
    virtual void SetText(const std::string& Text) = 0;
    virtual std::string Line() = 0;
    virtual void SetLine(const std::string& Text) = 0;
    virtual std::string FileName() = 0;
    // Renames the document in memory only (the caption follows).
    virtual void SetFileName(const std::string& Name) = 0;
    // File > Save (asking for a name when there is none); the document's name afterwards.
    virtual std::string Save() = 0;
    virtual void SaveAs(const std::string& Name) = 0;
    virtual void Open(const std::string& Name) = 0;
    // Applies the extension profile of Name (a bare extension such as ".html" serves too).
    virtual void ApplyHighlighter(const std::string& Name) = 0;
    // The folder include files are read from, with its trailing separator.
    virtual std::string IncludeFolder() = 0;
};

class TScriptHost {
public:
    // Answers Script's variable and include events from Document; both outlive the host.
    TScriptHost(TtavScript& Script, TScriptDocument& Document);
    TScriptHost(const TScriptHost&) = delete;
    TScriptHost& operator=(const TScriptHost&) = delete;

    // Compiles Text and runs it; the value left on top of the stack, Null when the stack is empty.
    // A run asked for while one is going on (from a dialog's loop inside it) is refused with
    // EtavScriptError before anything of the running one is touched.
    Variant Run(const std::string& Text);
    // The result as the output window shows it. A run that left nothing (Null) has no string form, like
    // any other such value: the conversion error is raised and nothing is shown.
    static std::string ResultText(const Variant& Result);

    // The event answers (exposed for the window's own handlers).
    void GetVariable(const std::string& Symbol, Variant& Value, bool& Handled);
    void SetVariable(const std::string& Symbol, const Variant& Value, bool& Handled);
    void Include(const std::string& IncludeFile, std::string& Value, bool& Handled);

    static constexpr const char* kRunningMessage =
        "A script is still running. Wait until it ends before starting another one.";

private:
    TtavScript& script_;
    TScriptDocument& document_;
};
