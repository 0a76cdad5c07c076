// Tests of the gutter, the selection colours and the method chain.
#include "editor/model/ybSupportClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TybGutter, DigitsWidthAndNumberFormat)
{
    TybGutter g;
    // SetDigitCount clamps to the range 2 to 12, so 1 becomes 2 and 20 becomes 12.
    g.SetDigitCount(1);
    EXPECT_EQ(g.DigitCount(), 2);
    g.SetDigitCount(20);
    EXPECT_EQ(g.DigitCount(), 12);
    g.SetDigitCount(4);

    // With line numbers off, the width is just Width, 30 by default, whatever character width is
    // passed in.
    EXPECT_EQ(g.EffectiveWidth(8), 30); // no numbers: Width
    g.SetShowLineNumbers(true);
    // With numbers on, the width is 16 + 2 + 2 plus digits times character width: 4 digits at 8
    // pixels gives 52.
    EXPECT_EQ(g.EffectiveWidth(8), 16 + 2 + 4 * 8 + 2);
    g.SetAutoSize(true);
    // Auto size widens the digit count to fit the line count: 12345 needs 5 digits, so the width
    // becomes 60.
    g.FitDigitsToLineCount(12345);
    EXPECT_EQ(g.EffectiveDigitCount(), 5);
    EXPECT_EQ(g.EffectiveWidth(8), 16 + 2 + 5 * 8 + 2);
    g.SetZeroStart(true);
    g.FitDigitsToLineCount(10000); // the last number is 9999
    EXPECT_EQ(g.EffectiveDigitCount(), 4);
    g.SetVisible(false);
    EXPECT_EQ(g.EffectiveWidth(8), 0);

    TybGutter f;
    // Numbers are right aligned with spaces to the digit count by default; leading zeros pad with
    // 0, and zero start shows each number one lower.
    EXPECT_EQ(f.FormatLineNumber(7), "   7");
    f.SetLeadingZeros(true);
    EXPECT_EQ(f.FormatLineNumber(7), "0007");
    f.SetZeroStart(true);
    EXPECT_EQ(f.FormatLineNumber(7), "0006");
    EXPECT_EQ(f.FormatLineNumber(123457), "123456"); // a longer number is not cut
}

TEST(TybGutter, ChangeEventsOnlyForRealChanges)
{
    TybGutter g;
    int changes = 0;
    g.OnChange = [&](TObject*) { ++changes; };
    // These three setters pass values the gutter already holds, so no change event fires.
    g.SetWidth(30);
    g.SetColor(g.Color());
    g.SetDigitCount(4);
    EXPECT_EQ(changes, 0);
    // Negative width and left offset both clamp to 0, and each setter fires one event, which
    // brings the count to 2.
    g.SetWidth(-5);
    EXPECT_EQ(g.Width(), 0);
    g.SetLeftOffset(-1);
    EXPECT_EQ(g.LeftOffset(), 0);
    EXPECT_EQ(changes, 2);
    g.SetCursor(5); // plain field
    EXPECT_EQ(changes, 2);

    TybGutter source;
    source.SetCursor(9);
    source.SetUseFontStyle(true);
    source.SetRightOffset(7);
    changes = 0;
    // Assign fires a single change event, copies RightOffset, and leaves Cursor and UseFontStyle
    // as they were.
    g.Assign(source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(g.RightOffset(), 7);
    EXPECT_EQ(g.Cursor(), 5);
    EXPECT_FALSE(g.UseFontStyle());

    TybSelectedColor colors;
    int colorChanges = 0;
    colors.OnChange = [&](TObject*) { ++colorChanges; };
    // The selection colours follow the same rule: an equal background fires nothing, while a new
    // foreground fires once.
    colors.SetBackground(colors.Background());
    colors.SetForeground(clRed);
    EXPECT_EQ(colorChanges, 1);
}

// Listener either logs its name or throws an Exception carrying it.
struct Listener : TObject {
    std::vector<std::string>* log = nullptr;
    std::string name;
    void Changed(TObject*) { log->push_back(name); }
    void Throws(TObject*) { throw Exception("boom " + name); }
};

TEST(TybNotifyEventChain, FiresInOrderAndRemovesEveryCopy)
{
    std::vector<std::string> log;
    Listener a, b;
    a.log = b.log = &log;
    a.name = "a";
    b.name = "b";
    TybNotifyEventChain chain(nullptr);
    chain.Fire(); // empty: nothing
    chain.Add(TybMethod(&a, &Listener::Changed));
    chain.Add(TybMethod(&b, &Listener::Changed));
    // Adding the same method twice keeps both copies, and Fire calls handlers in the order they
    // were added.
    chain.Add(TybMethod(&a, &Listener::Changed));
    chain.Fire();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
    // RemoveEvent matches on object and method and drops every copy, so only b remains.
    chain.RemoveEvent(TybMethod(&a, &Listener::Changed));
    log.clear();
    chain.Fire();
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));

    try {
        // Add and RemoveEvent both reject an empty TybMethod with EybMethodChain, each with its
        // own message.
        chain.Add(TybMethod());
        ADD_FAILURE();
    } catch (const EybMethodChain& e) {
        EXPECT_EQ(e.Message(), "TybNotifyEventChain.Entry : the parameter `AEvent' must be specified.");
    }
    try {
        chain.RemoveEvent(TybMethod());
        ADD_FAILURE();
    } catch (const EybMethodChain& e) {
        EXPECT_EQ(e.Message(), "TybNotifyEventChain.Remove: the parameter `AEvent' must be specified.");
    }
}

TEST(TybNotifyEventChain, ExceptionHandling)
{
    std::vector<std::string> log;
    Listener a, b;
    a.log = b.log = &log;
    a.name = "a";
    b.name = "b";
    TybNotifyEventChain chain(nullptr);
    chain.Add(TybMethod(&a, &Listener::Throws));
    chain.Add(TybMethod(&b, &Listener::Changed));
    // Without an ExceptionHandler the first throwing handler aborts Fire, so b is never called.
    EXPECT_THROW(chain.Fire(), Exception); // no handler: the exception leaves Fire
    EXPECT_TRUE(log.empty());

    std::vector<std::string> handled;
    // The handler sees doContinue already true, and leaving it so lets Fire go on to b.
    chain.ExceptionHandler = [&](TObject*, Exception& e, bool& doContinue) {
        handled.push_back(e.Message());
        EXPECT_TRUE(doContinue);
    };
    chain.Fire();
    EXPECT_EQ(handled, std::vector<std::string>{"boom a"});
    EXPECT_EQ(log, std::vector<std::string>{"b"});

    log.clear();
    // Clearing doContinue stops the chain after the failing handler.
    chain.ExceptionHandler = [](TObject*, Exception&, bool& doContinue) { doContinue = false; };
    chain.Fire();
    EXPECT_TRUE(log.empty());

    // An exception thrown from the handler itself is replaced by an EybMethodChain.
    chain.ExceptionHandler = [](TObject*, Exception&, bool&) { throw Exception("again"); };
    try {
        chain.Fire();
        ADD_FAILURE();
    } catch (const EybMethodChain& e) {
        EXPECT_EQ(e.Message(),
                  "TybNotifyEventChain.DoHandleException : MUST NOT occur any kind of exception in ExceptionHandler");
    }
}

// A handler that removes itself and adds others while the chain fires.
struct SelfEditing : TObject {
    TybNotifyEventChain* chain = nullptr;
    int calls = 0;
    int others = 0;
    void Changed(TObject*)
    {
        ++calls;
        // Removing itself during Fire drops all three copies, so the later two are skipped, and
        // the added Other waits for the next Fire.
        chain->RemoveEvent(TybMethod(this, &SelfEditing::Changed));
        chain->Add(TybMethod(this, &SelfEditing::Other));
    }
    void Other(TObject*) { ++others; }
};

TEST(TybNotifyEventChain, RemovedHandlersAreNotCalledAndAddedOnesWaitForTheNextFire)
{
    TybNotifyEventChain chain(nullptr);
    SelfEditing s;
    s.chain = &chain;
    for (int i = 0; i < 3; ++i)
        chain.Add(TybMethod(&s, &SelfEditing::Changed));
    chain.Fire();
    EXPECT_EQ(s.calls, 1); // the first call removed every copy
    EXPECT_EQ(s.others, 0);
    EXPECT_EQ(chain.Count(), 1);
    chain.Fire();
    EXPECT_EQ(s.others, 1);
}

// A listener that, when called, removes another listener from the chain and frees it.
struct Owner : TObject {
    TybNotifyEventChain* chain = nullptr;
    Listener* victim = nullptr;
    void Changed(TObject*)
    {
        chain->RemoveEvent(TybMethod(victim, &Listener::Changed));
        // The victim is removed before it is freed, so Fire must skip it instead of calling a
        // deleted object.
        delete victim;
        victim = nullptr;
    }
};

TEST(TybNotifyEventChain, AHandlerMayRemoveAndFreeALaterListener)
{
    std::vector<std::string> log;
    TybNotifyEventChain chain(nullptr);
    Owner owner;
    owner.chain = &chain;
    owner.victim = new Listener;
    owner.victim->log = &log;
    owner.victim->name = "freed";
    Listener last;
    last.log = &log;
    last.name = "last";
    chain.Add(TybMethod(&owner, &Owner::Changed));
    chain.Add(TybMethod(owner.victim, &Listener::Changed));
    chain.Add(TybMethod(&last, &Listener::Changed));
    chain.Fire(); // the freed listener is never reached
    EXPECT_EQ(log, std::vector<std::string>{"last"});
    EXPECT_EQ(chain.Count(), 2);
}

} // namespace
