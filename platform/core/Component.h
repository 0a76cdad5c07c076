// TPersistent and TComponent: named components with an owner that frees them, and removal notices.
#pragma once

#include "platform/core/Object.h"

#include <string>
#include <string_view>
#include <vector>

enum TOperation { opInsert, opRemove };

// Component state flags: csLoading while a form description is being applied (until Loaded),
// csDestroying while the component and its owned components are being destroyed. Design mode never occurs,
// so csDesigning is never set.
enum TComponentStateFlag : unsigned {
    csLoading = 0x01,
    csDestroying = 0x08,
    csDesigning = 0x10,
};
using TComponentState = unsigned;

// An object that can copy another of a compatible class.
class TPersistent : public TObject {
public:
    // Copies Source; the default asks Source (AssignTo) and otherwise raises EConvertError
    // "Cannot assign a <Source class> to a <this class>".
    virtual void Assign(const TPersistent& Source);

protected:
    virtual void AssignTo(TPersistent& Dest) const;
};

class TComponent : public TPersistent {
public:
    // With an owner, the component joins the owner's components; the owner frees it.
    explicit TComponent(TComponent* AOwner);
    // Tells the components that asked (FreeNotification) and the owner's components, then frees the owned
    // components, last first.
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const noexcept { return name_; }
    // A name is empty or an identifier (letter or "_", then letters, digits, "_"), unique among the owner's
    // components ignoring case; otherwise EComponentError.
    virtual void SetName(const std::string& NewName);
    TComponent* Owner() const noexcept { return owner_; }
    int Tag() const noexcept { return tag_; }
    void SetTag(int Value) noexcept { tag_ = Value; }

    int ComponentCount() const noexcept { return static_cast<int>(components_.size()); }
    // Raises EListError "List index out of bounds (%d)" for a bad index.
    TComponent* Components(int Index) const;
    // Position in the owner's components, -1 without an owner.
    int ComponentIndex() const noexcept;
    // The owned component with that name, ignoring case; nullptr when none (or Name is empty).
    TComponent* FindComponent(std::string_view AName) const;
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Frees the owned components, last first. A subclass whose Notification must see them go calls this
    // from its own destructor (by the time ~TComponent runs, the subclass is gone).
    void DestroyComponents();

    // Asks to be told (Notification with opRemove) when AComponent is destroyed, and the other way round.
    // Components of the same owner are told through the owner anyway.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    TComponentState ComponentState() const noexcept { return state_; }
    // Form reading: SetLoading(true) before the properties are applied; Loaded() clears it when done.
    void SetLoading(bool Value) noexcept;
    virtual void Loaded();

protected:
    // Told when AComponent joins (opInsert) or leaves (opRemove) the owner's family, or when a component
    // this one asked about is destroyed. The default forgets AComponent's free notice and passes the notice on
    // to the owned components; overrides call it.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
    void SetDestroying() noexcept;
    void Unlink(std::vector<TComponent*>& list, TComponent* c) noexcept;

    std::string name_;
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    TComponentState state_ = 0;
    int tag_ = 0;
};
