// Pointer lists and owning object lists.
#include "platform/core/Exceptions.h"
#include "platform/core/List.h"

#include <gtest/gtest.h>

namespace {

// Counts its own destructions.
struct Counted : TObject {
    // Each Counted keeps a reference to the caller's counter, so the counter must outlive every
    // Counted.
    explicit Counted(int& deaths, int id = 0) : deaths_(deaths), Id(id) {}
    ~Counted() override { ++deaths_; }
    int& deaths_;
    int Id;
};

} // namespace

TEST(List, EditsAndBounds)
{
    int a = 1, b = 2, c = 3;
    TList l;
    l.Add(&a);
    l.Add(&c);
    l.Insert(1, &b);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.IndexOf(&c), 2);
    // After Insert the order is a, b, c; Exchange gives c, b, a; Move(0, 2) takes c out and puts
    // it last, giving b, a, c.
    l.Exchange(0, 2);
    EXPECT_EQ(l[0], &c);
    l.Move(0, 2);
    EXPECT_EQ(l.Items(2), &c);
    EXPECT_EQ(l.Remove(&b), 0);
    EXPECT_EQ(l.Remove(&b), -1);
    l.Add(nullptr);
    EXPECT_EQ(l.IndexOf(nullptr), 2);
    try {
        l.Items(3);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (3)");
    }
    EXPECT_THROW(l.Delete(-1), EListError);
    EXPECT_THROW(l.Insert(5, &a), EListError);
    l.Delete(2);
    l.Add(&b);
    // The comparator orders by the pointed-to ints, so a, c, b becomes a, b, c.
    l.Sort([](void* x, void* y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
    EXPECT_EQ(l.First(), &a);
    EXPECT_EQ(l.Last(), &c);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
}

TEST(List, ObjectListOwnsItsItems)
{
    int deaths = 0;
    {
        TObjectList<Counted> l;
        for (int i = 0; i < 4; ++i)
            l.Add(new Counted(deaths, i));
        l.Delete(0);
        EXPECT_EQ(deaths, 1);
        // Extract takes Id 1 out without destroying it, so the count only rises when the test
        // deletes it; Remove of the last item destroys Id 3.
        Counted* kept = l.Extract(l[0]);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(l.Count(), 2);
        delete kept;
        l.Remove(l.Last());
        EXPECT_EQ(deaths, 3);
        EXPECT_EQ(l[0]->Id, 2);
    }
    EXPECT_EQ(deaths, 4);

    Counted stays(deaths);
    {
        // Passing false makes the list not own its items, so the stack object is never deleted.
        TObjectList<Counted> borrowed(false);
        borrowed.Add(&stays);
    }
    EXPECT_EQ(deaths, 4);
}
