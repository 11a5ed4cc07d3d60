// The region selection dialog driven by injected mouse events and keys on its shape editor and
// edits, and its opener in the options dialog with the modal run answered by a script.

#include "app/FormRegionSelection.h"
#include "options/FormOptions.h"
#include "platform/core/Classes.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/UIServices.h"
#include "support/Language.h"
#include "tests/testing/ScriptedServices.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// Checks the region selection dialog on its own and through the button in the options dialog that
// opens it. Values travel in a circle: edits give a node on the graph when a box is checked or
// Enter is pressed, and dragging the node writes its bounds back into the edits. The opener tests
// add the outer round, from the options into the dialog and back on OK. Pictures are blank
// bitmaps, since mostly their size matters, and drags use graph coordinates that equal picture
// coordinates at the initial zoom.
std::unique_ptr<TBitmap> Picture(int width, int height)
{
    auto picture = std::make_unique<TBitmap>();
    picture->SetPixelFormat(pf24bit);
    picture->SetSize(width, height);
    return picture;
}

void SetBackground(TFormRegionSelection& dialog, const TBitmap& picture)
{
    // The dialog takes its picture as a stream. Nothing here rewinds it after writing, so finding
    // the start is left to the dialog.
    TMemoryStream stream;
    picture.SaveToStream(stream);
    dialog.SetRegionBackground(stream);
}

// A drag on the graph in its client coordinates.
void Drag(TShapeEditor* graph, TPoint from, TPoint to)
{
    // Where the press lands decides the effect: on a handle of a selected node it resizes, inside
    // the node it moves. The release passes no shift state, as the button is no longer held.
    graph->MouseDown(mbLeft, ssLeft, from.x, from.y);
    graph->MouseMove(ssLeft, to.x, to.y);
    graph->MouseUp(mbLeft, 0, to.x, to.y);
}

void PressEnter(TEdit* edit)
{
    // A variable, because VCL key handlers take the key by reference and may change it.
    WORD key = VK_RETURN;
    edit->KeyDown(key, 0);
}

// The dialog over a 640 x 480 picture.
class RegionSelection : public testing::Test
{
protected:
    void SetUp() override
    {
        // Created without an owner, so the unique_ptr alone frees it.
        dialog.reset(NewForm<TFormRegionSelection>(nullptr));
        SetBackground(*dialog, *Picture(640, 480));
    }

    std::unique_ptr<TFormRegionSelection> dialog;
};

TEST_F(RegionSelection, ThePictureIsTheGraphsBackgroundAndLimit)
{
    TShapeEditor* graph = dialog->Graph;
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->Parent(), dialog->PanelSG);
    EXPECT_TRUE(graph->Enabled());
    EXPECT_EQ(graph->CommandMode(), smEdit);
    EXPECT_EQ(graph->Background().Width(), 640);
    EXPECT_EQ(graph->BoundsConstraint(), TRect(0, 0, 640, 480));
    EXPECT_EQ(dialog->StatusBar1->Panels()->Items(0)->Text(), L"640 x 480");
    EXPECT_EQ(graph->NodeCount(), 0); // no box checked at design
    EXPECT_TRUE(graph->ScrollBarsVisible());
}

// The expected values follow 100 x 10^(position / 100): position 80 gives 630.96, which the graph
// holds cut to 630 and the status bar shows rounded as 631.0.
TEST_F(RegionSelection, TheTrackBarZoomsAboutTheCentreAndKeepsTheHandlesOnScreenSize)
{
    struct Case
    {
        int Position;
        int Zoom;
        const wchar_t* Percent;
        // Handle size in picture units, which shrinks as the zoom grows: 800 / 199 gives 4. The
        // ends are limited, since 800 / 630 would give 1 and 800 / 15 would give 53, where 3 and
        // 25 are expected.
        int Marker;
    };
    const Case cases[] = {
        {0, 100, L"100.0", 8},
        {80, 630, L"631.0", 3},
        {-80, 15, L"15.8", 25},
        {30, 199, L"199.5", 4},
    };
    for (const Case& c : cases)
    {
        dialog->TrackBarZoom->SetPosition(c.Position == 0 ? 1 : 0); // so that the next one fires
        dialog->TrackBarZoom->SetPosition(c.Position);
        // The table is written with a point; the status bar uses the separator of the current
        // settings.
        String percent = c.Percent;
        for (wchar_t& ch : percent)
            if (ch == L'.')
                ch = FormatSettings.DecimalSeparator;
        EXPECT_EQ(dialog->Graph->Zoom(), c.Zoom) << c.Position;
        EXPECT_EQ(dialog->StatusBar1->Panels()->Items(1)->Text(), L"Zoom: " + percent + L"%");
        EXPECT_EQ(dialog->Graph->MarkerSize(), c.Marker) << c.Position;
    }
}

TEST_F(RegionSelection, TheInclusionCircleComesFromTheEditsAndADragWritesItsWidthBack)
{
    // The edits are filled before the box is checked, because checking builds the node from them.
    // An odd diameter loses a pixel: 101 / 2 is 50 in whole numbers, so the circle runs from 150
    // to 250.
    dialog->EditInclDiameter->SetText(L"101");
    dialog->EditInclCenterX->SetText(L"200");
    dialog->EditInclCenterY->SetText(L"200");
    dialog->CheckBoxInclusion->SetChecked(true);
    TShapeNode* circle = dialog->InclusionNode;
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->ClassName(), L"TCircularNode");
    EXPECT_EQ(circle->Text(), L"Inclusion");
    EXPECT_EQ(circle->BoundsRect(), TRect(150, 150, 250, 250));
    EXPECT_EQ(circle->PenColor(), clLime);
    EXPECT_EQ(circle->BrushStyle(), bsClear);
    EXPECT_EQ(circle->Options(), snoMovable | snoResizable | snoSelectable);
    // A new node is selected at once, which gives it the handles that the next drag needs.
    EXPECT_EQ(dialog->Graph->SelectedNodes(), std::vector<TShapeNode*>{circle});

    Drag(dialog->Graph, {250, 200}, {270, 200}); // the right handle: an ellipse now
    EXPECT_EQ(circle->BoundsRect(), TRect(150, 150, 270, 250));
    // The diameter is the width alone, 270 - 150 = 120, although the height stays 100. The centre
    // moves to (150 + 270) / 2 = 210.
    EXPECT_EQ(dialog->EditInclDiameter->Text(), L"120");
    EXPECT_EQ(dialog->EditInclCenterX->Text(), L"210");
    EXPECT_EQ(dialog->EditInclCenterY->Text(), L"200");

    // Starts inside the ellipse, away from its handles, so the node shifts by -50, -30 and its
    // size stays.
    Drag(dialog->Graph, {200, 200}, {150, 170}); // a move
    EXPECT_EQ(dialog->EditInclCenterX->Text(), L"160");
    EXPECT_EQ(dialog->EditInclCenterY->Text(), L"170");
    EXPECT_EQ(dialog->EditInclDiameter->Text(), L"120");
}

TEST_F(RegionSelection, TheExclusionRectangleFollowsItsMarginsBothWays)
{
    dialog->CheckBoxExclusion->SetChecked(true);
    TShapeNode* rectangle = dialog->ExclusionNode;
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(rectangle->Text(), L"Rectangle 1");
    // The right and bottom edits are distances from the picture's far edges: 640 - 5 = 635 and 480
    // - 5 = 475.
    EXPECT_EQ(rectangle->BoundsRect(), TRect(5, 5, 635, 475));
    PressEnter(dialog->EditExclLeft);
    EXPECT_EQ(rectangle->BoundsRect(), TRect(5, 5, 635, 475));

    dialog->EditExclLeft->SetText(L"20");
    dialog->EditExclBottom->SetText(L"x");
    EXPECT_EQ(rectangle->BoundsRect(), TRect(5, 5, 635, 475)); // typing alone moves nothing
    // Enter in one edit applies the whole group: the new left margin and the bottom text take
    // effect too, though neither of those edits got the key.
    PressEnter(dialog->EditExclRight);
    EXPECT_EQ(rectangle->BoundsRect(), TRect(20, 5, 635, 478)); // 2 for the text that is no number
    EXPECT_EQ(dialog->EditExclBottom->Text(), L"x");

    Drag(dialog->Graph, {635, 240}, {600, 240}); // the right handle
    EXPECT_EQ(dialog->EditExclLeft->Text(), L"20");
    // 640 - 600 = 40.
    EXPECT_EQ(dialog->EditExclRight->Text(), L"40");
    EXPECT_EQ(dialog->EditExclTop->Text(), L"5");
    // A drag rewrites the four margins from the node, so the text that was no number gives way to
    // the 2 used in its place.
    EXPECT_EQ(dialog->EditExclBottom->Text(), L"2");
}

TEST_F(RegionSelection, UncheckingDeletesTheNodeAndCheckingRebuildsItFromTheEdits)
{
    dialog->CheckBoxTestArea->SetChecked(true);
    ASSERT_NE(dialog->TestAreaNode, nullptr);
    EXPECT_EQ(dialog->TestAreaNode->BoundsRect(), TRect(5, 5, 55, 55));
    // Typed while the node exists, so these values have no effect until the box is checked again.
    dialog->EditTestAreaLeft->SetText(L"30");
    dialog->EditTestAreaWidth->SetText(L"12.5");
    dialog->CheckBoxTestArea->SetChecked(false);
    // The dialog's pointer must be cleared along with the node, or it would refer to a deleted
    // object.
    EXPECT_EQ(dialog->TestAreaNode, nullptr);
    EXPECT_EQ(dialog->Graph->NodeCount(), 0);
    dialog->CheckBoxTestArea->SetChecked(true);
    EXPECT_EQ(dialog->Graph->NodeCount(), 1);
    // A width that is no integer counts as 2, and the minimum node size makes it 10.
    EXPECT_EQ(dialog->TestAreaNode->BoundsRect(), TRect(30, 5, 40, 55));

    // SelectItem stands for a choice by the user and recolours the node straight away, whereas
    // SetSelected changes the box silently.
    TColorBox* box = dialog->ColorBoxTestArea;
    for (int i = 0; i < box->Items()->Count(); ++i)
        if (box->Colors(i) == clBlue)
            box->SelectItem(i); // as the user picks it
    EXPECT_EQ(dialog->TestAreaNode->PenColor(), clBlue);
}

TEST_F(RegionSelection, SyncingKeepsTheChecksAndTheNodesThatGoWithThem)
{
    dialog->CheckBoxInclusion->SetChecked(true);
    dialog->ColorBoxInclusion->SetSelected(clFuchsia); // fires nothing
    // The node already exists here, so syncing must not add a second one. The colour is checked
    // after both calls, since setting it in the box alone did not reach the node.
    dialog->SyncRegionNodes();
    dialog->UpdateNodeColours();
    EXPECT_TRUE(dialog->CheckBoxInclusion->Checked());
    EXPECT_FALSE(dialog->CheckBoxExclusion->Checked());
    EXPECT_FALSE(dialog->CheckBoxTestArea->Checked());
    ASSERT_EQ(dialog->Graph->NodeCount(), 1);
    // The dialog's pointer and the graph's list must name the same node, whether syncing kept it
    // or built it anew.
    EXPECT_EQ(dialog->Graph->Nodes(0), dialog->InclusionNode);
    EXPECT_EQ(dialog->InclusionNode->PenColor(), clFuchsia);
}

TEST_F(RegionSelection, ABackgroundThatIsNoPictureLeavesAWorkingDialog)
{
    TMemoryStream junk;
    // Ten characters without the terminator, which no picture format begins with.
    junk.WriteBuffer("no picture", 10);
    dialog->SetRegionBackground(junk);
    EXPECT_EQ(dialog->StatusBar1->Panels()->Items(0)->Text(), L"0 x 0");
    dialog->CheckBoxInclusion->SetChecked(true);
    // The design values, diameter 100 about 200, 200, still give a node; a background of size zero
    // does not clamp it.
    EXPECT_EQ(dialog->InclusionNode->BoundsRect(), TRect(150, 150, 250, 250));
}

// ---- The opener ------------------------------------------------------------------------------

class RegionSelectionOpener : public testing::Test
{
protected:
    // Installs the scripted form service and keeps the former one for the destructor.
    RegionSelectionOpener() : previousForms_(SetFormService(&forms))
    {
        FormLanguage = new TFormLanguage(Application);
        // Application owns the form, but the destructor deletes it earlier; a VCL component then
        // takes itself off its owner's list, so it is not freed twice.
        options = new TFormOptions(Application);
        BindRegionSelection(*options);
        // The host hooks stand in for the analysis: this one counts its calls and can be made to
        // fail through pictureLoads, the next one records that the preview was rebuilt.
        options->Host.LoadTestImage = [this]
        {
            ++loads;
            if (!pictureLoads)
                return false;
            options->ImageOpt->Picture()->Assign(std::move(*Picture(320, 240)));
            return true;
        };
        options->Host.PrepareTestRegion = [this]
        {
            calls += L"prepare ";
            return true;
        };
        // Centre 100, 90 and diameter 60 should reach the dialog as 70, 60, 130, 120, and the test
        // area 10, 20, 60 x 40 as 10, 20, 70, 60.
        options->EditExclX->SetText(L"100");
        options->EditExclY->SetText(L"90");
        options->EditExclDiam->SetText(L"60");
        options->CheckBoxActivateCircle->SetChecked(true);
        options->EditSmallExclLeft->SetText(L"10");
        options->EditSmallExclUp->SetText(L"20");
        options->EditSmallWidth->SetText(L"60");
        options->EditSmallHeight->SetText(L"40");
        options->CheckBoxActivateTest->SetChecked(true);
        options->ColorBoxTest->SetSelected(clAqua);
    }
    ~RegionSelectionOpener() override
    {
        delete options;
        delete FormLanguage;
        FormLanguage = nullptr;
        // Done while forms still exists: members are destroyed after this body, and the service
        // pointer must not outlive it.
        SetFormService(previousForms_);
    }

    // Queues a modal run that checks what was handed over, drags the circle 20 pixels to the
    // right and ends the dialog with the result.
    void QueueDragAndEnd(TModalResult result)
    {
        forms.QueueModal(
            [this, result](TCustomForm* form)
            {
                auto* dialog = dynamic_cast<TFormRegionSelection*>(form);
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->Graph->Background().Width(), 320);
                ASSERT_NE(dialog->InclusionNode, nullptr);
                EXPECT_EQ(dialog->InclusionNode->BoundsRect(), TRect(70, 60, 130, 120));
                ASSERT_NE(dialog->TestAreaNode, nullptr);
                EXPECT_EQ(dialog->TestAreaNode->BoundsRect(), TRect(10, 20, 70, 60));
                EXPECT_EQ(dialog->TestAreaNode->PenColor(), clAqua);
                EXPECT_EQ(dialog->ExclusionNode, nullptr);
                // Inside the circle and 15 below its top edge, so this moves the node instead of
                // resizing it: the centre goes from 100 to 120.
                Drag(dialog->Graph, {100, 75}, {120, 75});
                // A second change, to a box that was off in the options, so that the tests can see
                // whether checks are handed back as well.
                dialog->CheckBoxExclusion->SetChecked(true);
                form->SetModalResult(result);
            });
    }

    TCheckedMessageBoxes boxes;
    TCheckedFormService forms;
    TFormOptions* options = nullptr;
    bool pictureLoads = true;
    int loads = 0;
    String calls;

private:
    // Declared after forms, because its initializer passes the address of forms to SetFormService
    // and members are built in order of declaration.
    IFormService* previousForms_ = nullptr;
};

TEST_F(RegionSelectionOpener, OkHandsTheValuesBackAndTheDialogIsFreed)
{
    QueueDragAndEnd(mrOk);
    // Taken before the click: a dialog left behind among the options' components would raise the
    // number.
    const int components = options->ComponentCount();
    options->ButtonRegionSelect->Click();
    ASSERT_EQ(forms.ShownModal(), std::vector<String>{L"FormRegionSelection"});
    EXPECT_EQ(options->EditExclX->Text(), L"120");
    EXPECT_EQ(options->EditExclY->Text(), L"90");
    EXPECT_EQ(options->EditExclDiam->Text(), L"60");
    EXPECT_TRUE(options->CheckBoxActivateBorder->Checked());
    EXPECT_EQ(options->EditExclLeft->Text(), L"1");
    EXPECT_EQ(options->EditSmallHeight->Text(), L"40");
    // The parsed field is checked besides the edit, since new text alone would leave the old
    // number in use.
    EXPECT_EQ(options->CircleX(), 120.0f); // the fields are parsed again
    EXPECT_EQ(calls, L"prepare ");
    EXPECT_EQ(options->ComponentCount(), components);
}

TEST_F(RegionSelectionOpener, CancelLeavesTheOptionsButRebuildsThePreview)
{
    QueueDragAndEnd(mrCancel);
    options->ButtonRegionSelect->Click();
    ASSERT_EQ(forms.ShownModal().size(), 1u);
    EXPECT_EQ(options->EditExclX->Text(), L"100");
    EXPECT_FALSE(options->CheckBoxActivateBorder->Checked());
    // The rebuild does not depend on the result: it happens once after Cancel too, although no
    // value came back.
    EXPECT_EQ(calls, L"prepare ");
}

TEST_F(RegionSelectionOpener, WithoutATestPictureOnlyTheInternalErrorShows)
{
    // No modal run is queued, as the opener has to give up before the dialog is shown.
    pictureLoads = false;
    options->ButtonRegionSelect->Click();
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(forms.ShownModal().empty());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Internal Error #1580");
    // With no picture loaded there is no preview to rebuild, so the second hook must stay
    // uncalled.
    EXPECT_EQ(calls, L"");
}
} // namespace
