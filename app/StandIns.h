// Stand-ins for the components of the main window whose own classes are not built yet.
#pragma once

#include "platform/core/Component.h"
#include "platform/gui/ExtCtrls.h"

// Plain controls that hold the places of the viewers' and the services' components
// until their own classes exist. Each is registered under the class name the form description uses.
namespace standin {

// A non-visual service component that does nothing yet.
class TService : public TComponent {
public:
    using TComponent::TComponent;
};

// Registers the stand-ins (names another unit registered first are left alone).
void RegisterClasses();

} // namespace standin
