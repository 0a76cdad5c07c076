// Component ownership, names and removal notices.
#include "platform/core/Component.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Records the notices it receives and its own destruction in a shared log.
class Probe : public TComponent {
public:
    // SetName runs once TComponent(owner) has finished, so the owner's duplicate-name check
    // already applies to this first name.
    Probe(TComponent* owner, const std::string& name, std::string& log) : TComponent(owner), log_(log)
    {
        SetName(name);
    }
    // The log entry is written before the base destructor runs, so a component appears ahead of
    // the components it owns.
    ~Probe() override { log_ += "~" + Name() + " "; }
    // The component this one points at (as a control points at its popup menu); cleared on removal.
    TComponent* Link = nullptr;

protected:
    // The base handler runs first; Link is cleared only on a removal notice for exactly the
    // component it points at, and every other notice leaves it alone.
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == Link) {
            log_ += Name() + ":unlink ";
            Link = nullptr;
        }
    }

private:
    // Held by reference, so the log string must outlive every Probe writing to it; each test
    // declares it before creating components.
    std::string& log_;
};

} // namespace

TEST(Component, OwnerFreesOwnedComponentsLastFirst)
{
    std::string log;
    auto* form = new Probe(nullptr, "Form1", log);
    auto* a = new Probe(form, "A", log);
    new Probe(form, "B", log);
    new Probe(a, "A1", log);
    // Only direct children count: A1 belongs to A, so form owns just A and B.
    EXPECT_EQ(form->ComponentCount(), 2);
    EXPECT_EQ(form->Components(1)->Name(), "B");
    EXPECT_EQ(a->ComponentIndex(), 0);
    // A component without an owner reports index -1.
    EXPECT_EQ(form->ComponentIndex(), -1);
    // Index 2 is one past the last child and throws EListError.
    EXPECT_THROW(form->Components(2), EListError);
    delete form;
    // Owned components are freed in reverse order of insertion (B before A), and each frees its
    // own children after itself, so A1 comes last.
    EXPECT_EQ(log, "~Form1 ~B ~A ~A1 ");
}

TEST(Component, DeletingAnOwnedComponentLeavesItsOwner)
{
    std::string log;
    TComponent owner(nullptr);
    auto* a = new Probe(&owner, "A", log);
    auto* b = new Probe(&owner, "B", log);
    b->Link = a;
    // Deleting a component that is still owned takes it out of the owner's list, and the owner
    // passes opRemove on to the remaining children, which is how b learns of a.
    delete a; // siblings hear of it through the owner
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(b->Link, nullptr);
    EXPECT_EQ(log, "~A B:unlink ");
}

TEST(Component, FindComponentAndNames)
{
    TComponent owner(nullptr);
    auto* edit = new TComponent(&owner);
    edit->SetName("Edit1");
    // FindComponent ignores case, and an empty name finds nothing even though unnamed children
    // exist.
    EXPECT_EQ(owner.FindComponent("EDIT1"), edit);
    EXPECT_EQ(owner.FindComponent("Edit2"), nullptr);
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    auto* other = new TComponent(&owner);
    try {
        // The duplicate check ignores case too, so "edit1" collides with "Edit1"; the message
        // quotes the name as it was requested.
        other->SetName("edit1");
        FAIL();
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "A component named edit1 already exists");
    }
    // A leading digit or a space is rejected, while a leading underscore and the empty name are
    // accepted.
    EXPECT_THROW(other->SetName("1abc"), EComponentError);
    EXPECT_THROW(other->SetName("a b"), EComponentError);
    other->SetName("_ok2");
    other->SetName("");
    edit->SetName("EDIT1"); // renaming itself in another case is fine
    other->SetTag(7);
    EXPECT_EQ(other->Tag(), 7);

    TComponent second(nullptr);
    // InsertComponent first takes edit out of its old owner's list, which is why that count drops
    // to 1.
    second.InsertComponent(edit); // moves to the new owner
    EXPECT_EQ(edit->Owner(), &second);
    EXPECT_EQ(owner.ComponentCount(), 1);
    // Once removed, edit has no owner to free it, so the test deletes it itself.
    second.RemoveComponent(edit);
    EXPECT_EQ(edit->Owner(), nullptr);
    delete edit;
}

TEST(Component, FreeNotificationReachesOtherFamilies)
{
    std::string log;
    auto* menu = new Probe(nullptr, "Menu", log);
    auto* user = new Probe(nullptr, "User", log);
    user->Link = menu;
    // FreeNotification links components that share no owner; the notice reaches user when menu is
    // destroyed.
    menu->FreeNotification(user);
    delete menu;
    EXPECT_EQ(user->Link, nullptr);
    EXPECT_EQ(log, "~Menu User:unlink ");

    // Once the notice is withdrawn nothing arrives, and the survivor holds no stale entry.
    auto* menu2 = new Probe(nullptr, "Menu2", log);
    user->Link = menu2;
    menu2->FreeNotification(user);
    // Withdrawn before the delete, so menu2's destructor sends nothing and Link keeps the old
    // address, which the test only compares with nullptr.
    menu2->RemoveFreeNotification(user);
    delete menu2;
    EXPECT_NE(user->Link, nullptr);
    EXPECT_EQ(log, "~Menu User:unlink ~Menu2 ");
    delete user;
}

TEST(Component, LoadingStateAndAssign)
{
    TComponent c(nullptr);
    // SetLoading raises csLoading, and Loaded clears it.
    c.SetLoading(true);
    EXPECT_TRUE(c.ComponentState() & csLoading);
    c.Loaded();
    EXPECT_FALSE(c.ComponentState() & csLoading);
    TComponent d(nullptr);
    try {
        // The base Assign cannot copy one TComponent onto another and throws EConvertError naming
        // both classes.
        c.Assign(d);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TComponent");
    }
}
