// The exporters and the general highlighter as classes form descriptions can name.
#include "editor/gui/ybExportHost.h"

#include "editor/export/ybHtmlExport.h"
#include "editor/export/ybRtfExport.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "platform/gui/FormReader.h"

void RegisterybExportClasses()
{
    // Each class is registered only when the registry has none of that name, so calling this
    // again, or after another registration of the name, changes nothing.
    TClassRegistry& registry = TClassRegistry::Instance();
    // The general highlighter is registered with its class name and base only, without properties.
    if (registry.Find("TtavGeneralSyn") == nullptr)
        registry.Register<TtavGeneralSyn>("TtavGeneralSyn", "TComponent");
    if (registry.Find("TybHtmlExport") == nullptr) {
        using H = TybHtmlExport;
        // Title is registered with a getter and a setter; the other properties below get only a
        // setter that reads a form value.
        registry.Register<H>("TybHtmlExport", "TComponent")
            .String(
                "Title", [](const H& e) { return e.Title(); }, [](H& e, const std::string& s) { e.SetTitle(s); })
            .Property("UseBackground", [](H& e, const TFormValue& v) { e.SetUseBackground(v.AsBoolean()); })
            .Property("BackGround", [](H& e, const TFormValue& v) { e.SetBackGround(v.AsColor()); })
            .Property("PlainText", [](H& e, const TFormValue& v) { e.SetPlainText(v.AsColor()); })
            .Property("CreateHTMLFragment", [](H& e, const TFormValue& v) { e.SetCreateHTMLFragment(v.AsBoolean()); })
            .Property("FontSize", [](H& e, const TFormValue& v) {
                // The form names fs01 to fs07 map to the TybFontSize values of the same names.
                e.SetFontSize(v.AsEnum<TybFontSize>({{"fs01", fs01},
                                                     {"fs02", fs02},
                                                     {"fs03", fs03},
                                                     {"fs04", fs04},
                                                     {"fs05", fs05},
                                                     {"fs06", fs06},
                                                     {"fs07", fs07}}));
            });
    }
    if (registry.Find("TybRtfExport") == nullptr) {
        using R = TybRtfExport;
        registry.Register<R>("TybRtfExport", "TComponent")
            .String(
                "Title", [](const R& e) { return e.Title(); }, [](R& e, const std::string& s) { e.SetTitle(s); })
            .Property("UseBackGround", [](R& e, const TFormValue& v) { e.SetUseBackGround(v.AsBoolean()); });
    }
}
