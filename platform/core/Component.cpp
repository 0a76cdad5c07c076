// TPersistent assignment and TComponent ownership, naming and removal notices.
#include "platform/core/Component.h"

#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"

#include <cxxabi.h>
#include <algorithm>
#include <cstdlib>
#include <typeinfo>

namespace {

// The class name of an object, for messages.
std::string ClassNameOf(const TObject& o)
{
    // typeid names are mangled under this ABI. __cxa_demangle returns a malloc'd buffer, or null
    // on failure, which is freed after copying; the raw name is used when demangling fails.
    const char* mangled = typeid(o).name();
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string r = (status == 0 && name) ? name : mangled;
    std::free(name);
    return r;
}

bool IsValidIdent(std::string_view s)
{
    // ASCII only: Cyrillic letters of the code page are not accepted in a component name.
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (s.empty() || !alpha(s[0]))
        return false;
    return std::all_of(s.begin() + 1, s.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

} // namespace

// --- TPersistent ---

void TPersistent::Assign(const TPersistent& Source) { Source.AssignTo(*this); }

// Assign calls this on the source. A class that can copy itself into others overrides AssignTo,
// and one that accepts others overrides Assign. The message names the source class first.
void TPersistent::AssignTo(TPersistent& Dest) const
{
    throw EConvertError(Format("Cannot assign a %s to a %s", ClassNameOf(*this), ClassNameOf(Dest)));
}

// --- TComponent ---

TComponent::TComponent(TComponent* AOwner)
{
    // This runs in the base constructor. The owner's Notification also passes the opInsert notice
    // down to the new component, and there only TComponent::Notification runs, because the derived
    // part is not yet constructed.
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // The flag goes down the whole owned tree before any notice, so handlers can test csDestroying
    // on this component and on anything it owns.
    SetDestroying();
    // Tell everyone who asked; take this component out of their lists first, so an override that does not
    // call the base Notification leaves nothing dangling.
    while (!freeNotifies_.empty()) {
        // Each entry is popped before its notice, so the loop ends even if a handler changes the
        // list.
        TComponent* other = freeNotifies_.back();
        freeNotifies_.pop_back();
        Unlink(other->freeNotifies_, this);
        other->Notification(this, opRemove);
    }
    DestroyComponents();
    // Leaving the owner raises opRemove through the owner, which passes it to every sibling.
    if (owner_)
        owner_->RemoveComponent(this);
}

void TComponent::SetDestroying() noexcept
{
    // Stops the walk where a subtree is already marked.
    if (state_ & csDestroying)
        return;
    state_ |= csDestroying;
    for (TComponent* c : components_)
        c->SetDestroying();
}

void TComponent::Unlink(std::vector<TComponent*>& list, TComponent* c) noexcept
{
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

void TComponent::DestroyComponents()
{
    while (!components_.empty()) {
        TComponent* c = components_.back();
        // The child is removed before delete, so its destructor finds no owner and does not call
        // RemoveComponent again; taking from the back frees the most recently inserted first.
        RemoveComponent(c);
        delete c;
    }
}

void TComponent::SetName(const std::string& NewName)
{
    if (NewName == name_)
        return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError(Format("'%s' is not a valid component name", NewName));
    if (!NewName.empty() && owner_) {
        TComponent* other = owner_->FindComponent(NewName);
        // The owner's search can find this component itself when only the case changes ("Btn" to
        // "BTN"), and that rename is allowed.
        if (other && other != this)
            throw EComponentError(Format("A component named %s already exists", NewName));
    }
    name_ = NewName;
}

TComponent* TComponent::Components(int Index) const
{
    if (Index < 0 || Index >= ComponentCount())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return components_[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const noexcept
{
    if (!owner_)
        return -1;
    const auto& list = owner_->components_;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view AName) const
{
    // Unnamed components therefore never match, and any number of them may share an owner.
    if (AName.empty())
        return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, AName))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    // Inserting into the current owner again is a no-op, and a null pointer is ignored.
    if (!AComponent || AComponent->owner_ == this)
        return;
    // The duplicate check comes before any change, so a clash leaves the component with its
    // previous owner.
    if (!AComponent->name_.empty() && FindComponent(AComponent->name_))
        throw EComponentError(Format("A component named %s already exists", AComponent->name_));
    if (AComponent->owner_)
        AComponent->owner_->RemoveComponent(AComponent);
    components_.push_back(AComponent);
    AComponent->owner_ = this;
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    if (!AComponent || AComponent->owner_ != this)
        return;
    // The notice goes out while the component is still listed, so the default Notification also
    // passes it to the leaving component itself.
    Notification(AComponent, opRemove);
    Unlink(components_, AComponent);
    AComponent->owner_ = nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    // Siblings already hear of each other's removal through their owner, so no link is kept for
    // them.
    if (owner_ && AComponent->owner_ == owner_)
        return;
    // Registration is mutual. When A asks about B, B is added to A's list and B then asks about A,
    // adding A. The third call finds B already listed and stops.
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent) == freeNotifies_.end()) {
        freeNotifies_.push_back(AComponent);
        AComponent->FreeNotification(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
    if (!AComponent)
        return;
    // Both directions are cleared, undoing the pair that FreeNotification sets up.
    Unlink(freeNotifies_, AComponent);
    Unlink(AComponent->freeNotifies_, this);
}

void TComponent::SetLoading(bool Value) noexcept
{
    if (Value)
        state_ |= csLoading;
    else
        state_ &= ~static_cast<unsigned>(csLoading);
}

void TComponent::Loaded() { SetLoading(false); }

void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    // Dropping the link on opRemove keeps a destroyed component out of this one's list, so this
    // component's destructor will not notify it later.
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    // Pass the notice on, last first; the index is checked again since a handler may shorten the list.
    for (size_t i = components_.size(); i-- > 0;)
        if (i < components_.size())
            components_[i]->Notification(AComponent, Operation);
}
