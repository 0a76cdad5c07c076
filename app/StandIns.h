// Stand-ins for the components of the main window whose own classes are not built yet.
#pragma once

#include "platform/core/Component.h"
#include "platform/gui/ExtCtrls.h"

// Plain controls that hold the places of the splitter's, the viewers' and the services' components
// until their own classes exist. Each is registered under the class name the form description uses.
namespace standin {

// The collapsible splitter: Maximized hides the controls aligned to the left of the splitter.
class TCollapseSplitter : public TSplitter {
public:
    using TSplitter::TSplitter;
    bool Maximized() const noexcept { return maximized_; }
    void SetMaximized(bool Value);

private:
    bool maximized_ = false;
};

// A non-visual service component that does nothing yet.
class TService : public TComponent {
public:
    using TComponent::TComponent;
};

// Registers the stand-ins (names another unit registered first are left alone).
void RegisterClasses();

} // namespace standin
