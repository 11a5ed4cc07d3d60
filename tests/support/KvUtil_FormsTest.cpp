/*
 * Checks helpers that change properties across the controls of a form and fit a control into its
 * parent. The first group shares one form whose controls differ in owner and kind, which shows how
 * far each helper reaches. The fitting tests calculate rectangles from picture size, client size
 * and margin.
 */
#include "support/KvUtil_Forms.h"

#include "platform/graphics/Graphics.h"
#include "platform/ui/StdControls.h"

#include <gtest/gtest.h>

namespace
{

class FormUtilities : public ::testing::Test
{
protected:
    // Ownership and parenthood differ here on purpose. Each control sits on a parent, but onPanel
    // belongs to the panel, so a helper that walks the form's own components does not meet it.
    FormUtilities()
    {
        form = new TForm(nullptr);
        form->SetName(L"UtilForm");
        edit = new TEdit(form);
        edit->SetParent(form);
        scrollBar = new TScrollBar(form);
        scrollBar->SetParent(form);
        panel = new TPanel(form);
        panel->SetParent(form);
        onPanel = new TEdit(panel); // owned by the panel, not by the form
        onPanel->SetParent(panel);
        labelled = new TLabeledEdit(form);
        labelled->SetParent(form);
        label = new TLabel(form);
        label->SetParent(form);
    }
    // Deleting the form also frees the components it owns, and the panel in turn frees onPanel.
    ~FormUtilities() override { delete form; }

    TForm* form = nullptr;
    TEdit* edit = nullptr;
    TScrollBar* scrollBar = nullptr;
    TPanel* panel = nullptr;
    TEdit* onPanel = nullptr;
    TLabeledEdit* labelled = nullptr;
    TLabel* label = nullptr;
};

TEST_F(FormUtilities, ParentBackgroundChangesOwnedWindowedControlsButNotScrollBars)
{
    // The second argument is the new value and the third includes scroll bars. The scroll bar
    // still being true after the first call shows that it was passed over.
    EXPECT_TRUE(SetParentBackground(form, false, false));
    EXPECT_FALSE(edit->ParentBackground());
    EXPECT_FALSE(panel->ParentBackground());
    EXPECT_TRUE(scrollBar->ParentBackground());
    EXPECT_TRUE(onPanel->ParentBackground());

    EXPECT_TRUE(SetParentBackground(form, false, true));
    EXPECT_FALSE(scrollBar->ParentBackground());
    EXPECT_TRUE(onPanel->ParentBackground());
}

TEST_F(FormUtilities, DoubleBufferedUsesTheSameSelection)
{
    EXPECT_TRUE(SetDoubleBuffered(form, true, false));
    EXPECT_TRUE(edit->DoubleBuffered());
    EXPECT_TRUE(panel->DoubleBuffered());
    // Scroll bars are again left out while the third argument is false, and the edit owned by the
    // panel is not reached.
    EXPECT_FALSE(scrollBar->DoubleBuffered());
    EXPECT_FALSE(onPanel->DoubleBuffered());
}

TEST_F(FormUtilities, FontNameReachesOwnedControlsAndTheirPublishedObjects)
{
    SetFontNameOfForm(form, L"Serif Test");
    EXPECT_EQ(form->Font()->Name, L"Serif Test");
    EXPECT_EQ(edit->Font()->Name, L"Serif Test");
    EXPECT_EQ(label->Font()->Name, L"Serif Test");
    // The label inside the labelled edit is an object of that control, so it has to be reached
    // through the control.
    EXPECT_EQ(labelled->EditLabel()->Font()->Name, L"Serif Test");

    // An empty name takes the name the operation remembered.
    edit->Font()->Name = L"Other";
    SetFontNameOfForm(form, L"");
    EXPECT_EQ(edit->Font()->Name, L"Serif Test");
}

struct FitCase
{
    const char* Name;
    int PictureWidth, PictureHeight, ClientWidth, ClientHeight, Margin;
    TRect Expected;
};

class FitControl : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(FitControl, SizesToTheAspectRatioAndCentres)
{
    const FitCase& c = GetParam();
    TForm parent(nullptr);
    parent.SetBounds(0, 0, c.ClientWidth, c.ClientHeight);
    TPanel control(nullptr);
    // An odd starting position, so a control that was left in place can be told from one that was
    // centred.
    control.SetBounds(3, 4, 50, 60);
    FitControlToParent(&control, c.PictureWidth, c.PictureHeight, &parent, c.Margin);
    EXPECT_EQ(control.BoundsRect(), c.Expected);
}

// For WidePicture, 300 less two margins of 10 leaves a width of 280. At 4 to 1 the height is 70,
// and (300 - 70) / 2 puts the top at 115. TallPicture is the same with the axes swapped. In
// TruncatedHeight, 186 gives top 57 and bottom 243. Without a picture width or height the position
// stays and the size becomes 1 by 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitControl,
    ::testing::Values(FitCase{"WidePicture", 400, 100, 300, 300, 10, TRect(10, 115, 290, 185)},
                      FitCase{"TallPicture", 100, 400, 300, 300, 10, TRect(115, 10, 185, 290)},
                      // 280 / 3 * 2 = 186.67 is truncated.
                      FitCase{"TruncatedHeight", 300, 200, 300, 300, 10, TRect(10, 57, 290, 243)},
                      FitCase{"EqualRatioCountsAsWide", 2, 1, 200, 100, 0, TRect(0, 0, 200, 100)},
                      FitCase{"NoPictureWidth", 0, 100, 300, 300, 10, TRect(3, 4, 4, 5)},
                      FitCase{"NoPictureHeight", 100, 0, 300, 300, 10, TRect(3, 4, 4, 5)}),
    [](const auto& tc) { return std::string(tc.param.Name); });

TEST(FitImage, UsesThePictureSize)
{
    TForm parent(nullptr);
    parent.SetBounds(0, 0, 300, 300);
    TImage image(nullptr);
    TBitmap bitmap;
    // The same numbers as the WidePicture case, so both ways of fitting must give the same
    // rectangle.
    bitmap.SetSize(400, 100);
    image.Picture()->SetGraphic(&bitmap);
    FitImageToParent(&image, &parent, 10);
    EXPECT_EQ(image.BoundsRect(), TRect(10, 115, 290, 185));
}

} // namespace
