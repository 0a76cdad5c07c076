// Stand-ins for the components of the main window whose own classes are not built yet.
#include "app/StandIns.h"

#include "app/qzFileLaunch.h"
#include "app/qzFormIni.h"
#include "platform/gui/ColorDialog.h"
#include "platform/gui/FormReader.h"

#include <optional>

namespace {

// Registers a stand-in class unless another unit registered that name first.
template <class T>
std::optional<TClassBuilder<T>> Ensure(const char* name, const char* parent)
{
    if (TClassRegistry::Instance().Find(name))
        return std::nullopt;
    return RegisterComponentClass<T>(name, parent);
}

} // namespace

namespace standin {

void RegisterClasses()
{
    Ensure<TPanel>("THtmlView", "TPanel");
    for (const char* name : {"TtavGeneralSyn", "TwmMultiSyn", "TybAutoComplete", "TtavAutoDialog", "TtavReplace",
                             "TtavWebSafe", "TybHtmlExport", "TybRtfExport"})
        Ensure<TService>(name, "TComponent");
    Ensure<TColorDialog>("TColorDialog", "TCommonDialog");
    Ensure<TqzFormIni>("TqzFormIni", "TComponent");
    Ensure<TqzFileLaunch>("TqzFileLaunch", "TComponent");
}

} // namespace standin
