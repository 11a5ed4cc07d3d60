/*
 * These tests cover the base behaviour of the library's objects: what Assign and CopyFrom carry
 * over, how painting prepares a bitmap and calls DrawTo, and how a session registry hands out ids
 * and names. Small subclasses stand in for real objects and record how often they were drawn.
 * Objects made with QCreate enter the registry that the global QSession points to, if there is
 * one, and leave it when destroyed; objects constructed directly do not enter it.
 */
#include "imaging/QObject.h"

#include "imaging/QStatus.h"
#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
class TShape : public TQDataObject
{
    VX_CLASS(TShape, TQDataObject)
public:
    void DrawTo(TBitmap*, double, double) override { ++Draws; }
    void GetExtent(int& width, int& height) override
    {
        // With no extent set, the arguments stay untouched, so the caller's own starting values
        // decide the size.
        if (ExtentW > 0)
        {
            width = ExtentW;
            height = ExtentH;
        }
    }
    int Draws = 0;
    int ExtentW = 0;
    int ExtentH = 0;
};

class TPlain : public TQObject
{
    VX_CLASS(TPlain, TQObject)
public:
    bool ShowIn(TQFormImage*) override { return false; }
};

// Gives the shape recognisable surface pointers made from consecutive numbers: tag 0x300 yields
// display 0x300, control 0x301 and bitmap 0x302. They point at nothing and may only be compared,
// so a shape set up this way must not be drawn.
TShape* Surfaced(TShape* shape, uintptr_t tag)
{
    shape->SetDisplay(reinterpret_cast<TQImage*>(tag));
    shape->SetTarget(reinterpret_cast<TControl*>(tag + 1), reinterpret_cast<TBitmap*>(tag + 2));
    shape->Background = static_cast<int>(tag);
    return shape;
}

TEST(QObject, FirstLibraryObjectCreatesTheReporter)
{
    TShape shape;
    EXPECT_NE(QStatus, nullptr);
}

TEST(QDataObject, AssignFromAPlainObjectTakesOnlyTheUserValues)
{
    TPlain source;
    source.UserValue = 7;
    // This value needs more than 32 bits, so a copy through a narrower type would lose it.
    source.UserValue64 = int64_t(1) << 40;
    TShape target;
    Surfaced(&target, 0x100);
    target.X0 = 3;
    target.Y0 = 4;
    // The source has no surface or origin to offer, so the target's own must survive even though
    // false asks for the surface to be copied.
    target.Assign(&source, false);
    EXPECT_EQ(target.UserValue, 7);
    EXPECT_EQ(target.UserValue64, int64_t(1) << 40);
    EXPECT_EQ(target.Display, reinterpret_cast<TQImage*>(0x100));
    EXPECT_EQ(target.Background, 0x100);
    EXPECT_EQ(target.X0, 3);
    EXPECT_EQ(target.Y0, 4);
}

TEST(QDataObject, AssignCopiesSurfaceUnlessKeptAndTheOriginAlways)
{
    TShape source;
    Surfaced(&source, 0x200);
    source.X0 = 11;
    source.Y0 = 12;

    TShape copied;
    copied.Assign(&source, false);
    EXPECT_EQ(copied.Display, source.Display);
    EXPECT_EQ(copied.Target, source.Target);
    EXPECT_EQ(copied.RepaintControl, source.RepaintControl);
    EXPECT_EQ(copied.Background, 0x200);

    TShape kept;
    Surfaced(&kept, 0x300);
    // CopyFrom is the variant that keeps the receiver's surface, while the origin still comes from
    // the source.
    kept.CopyFrom(&source);
    EXPECT_EQ(kept.Display, reinterpret_cast<TQImage*>(0x300));
    EXPECT_EQ(kept.Target, reinterpret_cast<TBitmap*>(0x302));
    EXPECT_EQ(kept.RepaintControl, reinterpret_cast<TControl*>(0x301));
    EXPECT_EQ(kept.Background, 0x300);
    EXPECT_EQ(kept.X0, 11);
    EXPECT_EQ(kept.Y0, 12);
}

TEST(QDataObject, StartsWithTheDarkRedBackgroundAndNoSurface)
{
    TShape shape;
    EXPECT_EQ(shape.Background, 128);
    EXPECT_EQ(shape.Display, nullptr);
    EXPECT_EQ(shape.Target, nullptr);
}

TEST(QDataObject, DrawWithoutSurfaceOrTargetDrawsNothing)
{
    TShape shape;
    EXPECT_FALSE(shape.Draw(false));
    EXPECT_FALSE(shape.PaintOn(nullptr, false, 0, 1, 1));
    EXPECT_FALSE(shape.PaintOnImage(nullptr, false, 0, 1, 1));
    EXPECT_EQ(shape.Draws, 0);
}

TEST(QDataObject, PaintOnAnEmptyBitmapSizesItToTheExtent)
{
    TShape nothing; // reports no extent
    TBitmap one;
    // Without a reported extent the empty bitmap becomes 1 by 1, so there is still something to
    // draw on.
    EXPECT_TRUE(nothing.PaintOn(&one, false, 0, 1, 1));
    EXPECT_EQ(one.Width(), 1);
    EXPECT_EQ(one.Height(), 1);
    EXPECT_EQ(one.PixelFormat(), pf32bit);
    EXPECT_EQ(nothing.Draws, 1);

    TShape sized;
    sized.ExtentW = 6;
    sized.ExtentH = 4;
    TBitmap bitmap;
    sized.PaintOn(&bitmap, false, 0, 1, 1);
    EXPECT_EQ(bitmap.Width(), 6);
    EXPECT_EQ(bitmap.Height(), 4);
}

TEST(QDataObject, PaintOnKeepsASizedBitmapFillsItAndSignalsTheChange)
{
    TShape shape;
    shape.ExtentW = 50;
    shape.ExtentH = 50;
    TBitmap bitmap;
    // Format and size both differ from what an empty bitmap would get here, 32 bits and 50 by 50,
    // so replacing either would show.
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(3, 2);
    int changes = 0;
    // Starting from a non-null sender makes the final null proof that a notification arrived.
    TObject* sender = &bitmap;
    bitmap.OnChange = [&](TObject* s)
    {
        ++changes;
        sender = s;
    };
    EXPECT_TRUE(shape.PaintOn(&bitmap, true, clRed, 1, 1));
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    // This is the far corner of the 3 by 2 bitmap, so the fill has to reach the edges.
    EXPECT_EQ(bitmap.Canvas()->Pixels(2, 1), clRed);
    EXPECT_EQ(bitmap.Canvas()->Brush.Style, bsClear);
    // Filling and drawing may raise changes of their own, so only a lower bound is checked.
    EXPECT_GE(changes, 1);
    EXPECT_EQ(sender, nullptr); // the last change is the object's, with a null sender
}

TEST(QDataObject, DrawAndClearUseTheTargetWithoutASurface)
{
    TShape shape;
    TBitmap target;
    target.SetSize(2, 2);
    shape.SetTarget(nullptr, &target);
    shape.Clear(clLime);
    EXPECT_EQ(target.Canvas()->Pixels(1, 1), clLime);
    EXPECT_TRUE(shape.Draw(false));
    EXPECT_EQ(shape.Draws, 1);
    EXPECT_EQ(target.Canvas()->Pixels(0, 0), clLime); // no fill
}

// Installs a registry for one test and removes it afterwards.
class QSessionTest : public testing::Test
{
protected:
    void SetUp() override { QSession = session.get(); }
    // Objects local to a test body are destroyed before this runs, so they can still leave the
    // registry. The pointer is cleared before the fixture frees the session.
    void TearDown() override { QSession = nullptr; }
    std::unique_ptr<TQSession> session = std::make_unique<TQSession>();
};

TEST_F(QSessionTest, IdsRunUpInOrderAndAreNeverReused)
{
    std::unique_ptr<TShape> a(QCreate<TShape>());
    std::unique_ptr<TShape> b(QCreate<TShape>());
    const int first = a->GetSessionId();
    EXPECT_EQ(b->GetSessionId(), first + 1);
    EXPECT_EQ(session->FindByObject(a.get())->ObjectClassName, L"TShape");
    // Destroying an object removes its entry but does not free its id: the next object gets first
    // + 2, not first.
    a.reset();
    EXPECT_EQ(session->Items.size(), 1u);
    std::unique_ptr<TShape> c(QCreate<TShape>());
    EXPECT_EQ(c->GetSessionId(), first + 2);
}

TEST_F(QSessionTest, UniqueNamesGetANumberedSuffix)
{
    std::unique_ptr<TShape> a(QCreate<TShape>());
    std::unique_ptr<TShape> b(QCreate<TShape>());
    EXPECT_EQ(session->SetUniqueName(a.get(), L"a"), L"a");
    // Taking a_1 releases the name a, which is why the next call can give it to the other object
    // unchanged.
    EXPECT_EQ(session->SetUniqueName(a.get(), L"a"), L"a_1"); // its own name counts too
    EXPECT_EQ(session->SetUniqueName(b.get(), L"a"), L"a");
    ASSERT_NE(session->FindByName(L"a"), nullptr);
    EXPECT_EQ(session->FindByName(L"a")->Object, b.get());
    EXPECT_EQ(session->FindByName(L"A"), nullptr); // names are case-sensitive
    // The suffix is appended to the requested name as it stands, so a taken a_1 becomes a_1_1 and
    // not a_2.
    EXPECT_EQ(session->SetUniqueName(b.get(), L"a_1"), L"a_1_1");
    TShape unregistered; // made without the registration hook
    EXPECT_EQ(session->SetUniqueName(&unregistered, L"x"), L"");
    EXPECT_EQ(unregistered.GetSessionId(), -1);
}

TEST_F(QSessionTest, UnregisterIgnoresNullAndForeignEntries)
{
    std::unique_ptr<TShape> a(QCreate<TShape>());
    session->Unregister(nullptr);
    // This entry was never added to the session, so removing it must leave the list as it was.
    TObjectItem foreign(nullptr, L"TShape", 0);
    session->Unregister(&foreign);
    EXPECT_EQ(session->Items.size(), 1u);
}

TEST(QSession, WithoutARegistryNothingIsRegistered)
{
    // The test stands outside the fixture and needs the global to be null, so it stops at once if
    // a registry is still installed.
    ASSERT_EQ(QSession, nullptr);
    std::unique_ptr<TShape> a(QCreate<TShape>());
    EXPECT_EQ(a->RegistryItem, nullptr);
}
} // namespace
