// The lock monitor: events on lock keys and on activation; other filters still see every event.
#include "controls/KeyState.h"

#include "platform/core/ShortCut.h"
#include "platform/gui/Keyboard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <new>

namespace {

struct Recorder {
    std::vector<std::string> events;
    void Attach(TKeyState& k, const std::string& tag = "")
    {
        k.OnNumLock = [this, tag](TObject*) { events.push_back(tag + "num"); };
        k.OnScrollLock = [this, tag](TObject*) { events.push_back(tag + "scroll"); };
        k.OnCapsLock = [this, tag](TObject*) { events.push_back(tag + "caps"); };
        k.OnInsert = [this, tag](TObject*) { events.push_back(tag + "ins"); };
    }
};

// Counts the key presses it sees, and lets them pass.
struct Counter : QObject {
    int keys = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            ++keys;
        return false;
    }
};

void Press(QWidget& w, int key, bool repeat = false)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(&w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(&w, &up);
}

TEST(KeyState, LockKeysFireTheirEventOncePerPress)
{
    QWidget parent;
    QWidget* child = new QWidget(&parent);
    TKeyState ks(nullptr);
    Recorder r;
    r.Attach(ks);
    struct Case {
        int key;
        std::vector<std::string> events;
    } cases[] = {
        {Qt::Key_CapsLock, {"caps"}},     {Qt::Key_Insert, {"ins"}}, {Qt::Key_NumLock, {"num"}},
        {Qt::Key_ScrollLock, {"scroll"}}, {Qt::Key_A, {}},           {Qt::Key_Return, {}},
    };
    for (const Case& c : cases) {
        r.events.clear();
        Press(*child, c.key); // the child ignores it and it climbs to the parent: still one event
        EXPECT_EQ(r.events, c.events) << c.key;
    }
    r.events.clear();
    Press(*child, Qt::Key_CapsLock, true); // auto-repeat fires again
    EXPECT_EQ(r.events, std::vector<std::string>{"caps"});
}

// A lock the window system turns off only as its key comes up is told again then, with its new state. The
// key comes up as the key it went down as, also when it then means something else: Caps Lock pressed with
// Shift where Caps Lock alone switches the layout, Shift let go of first.
TEST(KeyState, ALockThatChangesAsItsKeyComesUpIsToldAgain)
{
    constexpr quint32 kCapsPlace = 66, kCapsSym = 0xffe5, kNextGroupSym = 0xfe08;
    struct Case {
        const char* name;
        quint32 place;
        Qt::KeyboardModifiers pressedWith;
        int releasedAs;
        quint32 releasedSym;
    } cases[] = {
        {"plain", 0, Qt::NoModifier, Qt::Key_CapsLock, 0},
        {"shift up first", kCapsPlace, Qt::ShiftModifier, 0, kNextGroupSym},
    };
    for (const Case& c : cases) {
        QWidget w;
        TKeyState ks(nullptr);
        std::vector<bool> seen;
        ks.OnCapsLock = [&](TObject*) { seen.push_back(ks.GetCapsLock()); };
        QKeyEvent down(QEvent::KeyPress, Qt::Key_CapsLock, c.pressedWith, c.place, c.place ? kCapsSym : 0, 0);
        QApplication::sendEvent(&w, &down);
        const bool atPress = ks.GetCapsLock();
        BYTE table[256];
        GetKeyboardState(table);
        table[VK_CAPITAL] ^= 1; // the lock changes once more before the key is up
        SetKeyboardState(table);
        QKeyEvent up(QEvent::KeyRelease, c.releasedAs, Qt::NoModifier, c.place, c.releasedSym, 0);
        QApplication::sendEvent(&w, &up);
        EXPECT_EQ(seen, (std::vector<bool>{atPress, !atPress})) << c.name;
        EXPECT_FALSE(GetKeyState(VK_CAPITAL) & 0x8000) << c.name << ": the key stays down";
    }
}

// Keys let go of in the same instant (Shift and Caps Lock together) come as events of the same time that may
// be made in the same place in memory: each is still heard.
TEST(KeyState, KeysOfTheSameInstantAreEachHeard)
{
    QWidget w;
    TKeyState ks(nullptr);
    std::vector<bool> seen;
    ks.OnCapsLock = [&](TObject*) { seen.push_back(ks.GetCapsLock()); };
    alignas(QKeyEvent) unsigned char place[sizeof(QKeyEvent)];
    auto send = [&](QEvent::Type type, int key, quint32 physical) {
        auto* e = new (place) QKeyEvent(type, key, Qt::NoModifier, physical, 0, 0);
        e->setTimestamp(7);
        QApplication::sendEvent(&w, e);
        e->~QKeyEvent();
    };
    send(QEvent::KeyPress, Qt::Key_Shift, 50);
    send(QEvent::KeyPress, Qt::Key_CapsLock, 66);
    const bool atPress = ks.GetCapsLock();
    BYTE table[256];
    GetKeyboardState(table);
    table[VK_CAPITAL] ^= 1; // the lock changes as its key comes up
    SetKeyboardState(table);
    send(QEvent::KeyRelease, Qt::Key_Shift, 50);
    send(QEvent::KeyRelease, Qt::Key_CapsLock, 66);
    EXPECT_EQ(seen, (std::vector<bool>{atPress, !atPress}));
}

TEST(KeyState, InsertToggleFollowsThePressesSeen)
{
    QWidget w;
    TKeyState ks(nullptr);
    bool seen = false;
    ks.OnInsert = [&](TObject*) { seen = ks.GetInsert(); };
    const bool before = ks.GetInsert();
    Press(w, Qt::Key_Insert);
    EXPECT_EQ(seen, !before); // the handler already reads the new state
    Press(w, Qt::Key_Insert);
    EXPECT_EQ(ks.GetInsert(), before);
}

TEST(KeyState, ActivationFiresAllFourInOrder)
{
    TKeyState ks(nullptr);
    Recorder r;
    r.Attach(ks);
    ks.OnScrollLock = nullptr; // unassigned events are skipped
    ks.AppActivate();
    EXPECT_EQ(r.events, (std::vector<std::string>{"num", "caps", "ins"}));
}

// The program coming back to the front fires the four events once; staying active fires nothing more.
TEST(KeyState, BecomingActiveFiresAllFourOnce)
{
    TKeyState ks(nullptr);
    Recorder r;
    r.Attach(ks);
    auto state = [](Qt::ApplicationState s) {
        QApplicationStateChangeEvent e(s);
        QApplication::sendEvent(qApp, &e);
    };
    state(Qt::ApplicationInactive);
    EXPECT_TRUE(r.events.empty());
    state(Qt::ApplicationActive);
    EXPECT_EQ(r.events, (std::vector<std::string>{"num", "scroll", "caps", "ins"}));
    state(Qt::ApplicationActive);
    EXPECT_EQ(r.events.size(), 4u);
}

TEST(KeyState, OtherFiltersAndTwoInstancesAllSeeTheKeys)
{
    QWidget w;
    Counter counter;
    qApp->installEventFilter(&counter);
    Recorder r;
    {
        TKeyState first(nullptr), second(nullptr);
        r.Attach(first, "1");
        r.Attach(second, "2");
        Press(w, Qt::Key_NumLock);
        EXPECT_EQ(r.events.size(), 2u);
    }
    const int before = counter.keys;
    r.events.clear();
    Press(w, Qt::Key_NumLock); // destroyed: nothing fires, the other filter still counts
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(counter.keys, before + 1);
    qApp->removeEventFilter(&counter);
}

} // namespace
