// Class tree, ownership, published properties, the event guard, two-phase form creation and
// the modal loop.

#include "platform/core/Services.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/UIServices.h"
#include "tests/platform/ui/AllControlsForm.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// One row of the class tree table: how to make an object, and which class names it must and must
// not answer to.
struct TClassCase
{
    // Also serves as the suffix of the generated test name, so it must be unique in the table and
    // consist of letters, digits and underscores.
    const wchar_t* ClassName;
    std::function<TComponent*(TComponent*)> Make;
    std::vector<const wchar_t*> Ancestors;
    // Names close relatives that are easily mistaken for a base, such as TEdit for TMaskEdit. May
    // be empty, as for TStringGrid.
    std::vector<const wchar_t*> NotAncestors;
};

// Wraps the constructor call in a function, so the table holds no live objects and each one is
// created only when its test runs. T needs a constructor that takes just the owner.
template <class T> std::function<TComponent*(TComponent*)> Maker()
{
    return [](TComponent* owner) { return new T(owner); };
}

class ClassTreeTest : public testing::TestWithParam<TClassCase>
{
};

// The object is never deleted by hand. The owner on the stack frees it when the test ends, even
// when an expectation has failed.
TEST_P(ClassTreeTest, ClassNameIsExactAndInheritsFromFollowsTheTree)
{
    const TClassCase& c = GetParam();
    TComponent owner(nullptr);
    TComponent* object = c.Make(&owner);
    EXPECT_EQ(object->ClassName(), c.ClassName);
    // A class counts as inheriting from itself, which the ancestor lists do not repeat.
    EXPECT_TRUE(object->InheritsFrom(c.ClassName));
    for (const wchar_t* ancestor : c.Ancestors)
        EXPECT_TRUE(object->InheritsFrom(ancestor)) << ancestor;
    for (const wchar_t* other : c.NotAncestors)
        EXPECT_FALSE(object->InheritsFrom(other)) << other;
}

// Several rows pin siblings apart. TEdit and TLabeledEdit both descend from TCustomEdit, yet
// neither inherits from the other, so code that asks for TEdit must not get a labeled edit.
INSTANTIATE_TEST_SUITE_P(
    Classes, ClassTreeTest,
    testing::Values(
        TClassCase{L"TEdit",
                   Maker<TEdit>(),
                   {L"TCustomEdit", L"TWinControl", L"TControl", L"TComponent", L"TObject"},
                   {L"TLabeledEdit"}},
        TClassCase{L"TLabeledEdit",
                   Maker<TLabeledEdit>(),
                   {L"TCustomLabeledEdit", L"TCustomEdit"},
                   {L"TEdit"}},
        TClassCase{L"TMaskEdit", Maker<TMaskEdit>(), {L"TCustomEdit"}, {L"TEdit"}},
        TClassCase{L"TMemo", Maker<TMemo>(), {L"TCustomMemo", L"TCustomEdit"}, {L"TEdit"}},
        TClassCase{L"TCheckBox", Maker<TCheckBox>(), {L"TButtonControl"}, {L"TRadioButton"}},
        TClassCase{L"TRadioButton", Maker<TRadioButton>(), {L"TButtonControl"}, {L"TCheckBox"}},
        TClassCase{L"TComboBox", Maker<TComboBox>(), {L"TCustomCombo"}, {L"TColorBox"}},
        TClassCase{L"TColorBox", Maker<TColorBox>(), {L"TCustomCombo"}, {L"TComboBox"}},
        TClassCase{L"TDriveComboBox", Maker<TDriveComboBox>(), {L"TCustomCombo"}, {L"TComboBox"}},
        TClassCase{L"TMainMenu", Maker<TMainMenu>(), {L"TMenu", L"TComponent"}, {L"TControl"}},
        TClassCase{L"TPopupMenu", Maker<TPopupMenu>(), {L"TMenu"}, {L"TMainMenu"}},
        TClassCase{L"TScrollBar", Maker<TScrollBar>(), {L"TWinControl"}, {L"TScrollBox"}},
        TClassCase{L"TStringGrid", Maker<TStringGrid>(), {L"TDrawGrid"}, {}},
        TClassCase{
            L"TValueListEditor", Maker<TValueListEditor>(), {L"TWinControl"}, {L"TStringGrid"}},
        TClassCase{L"TCheckListBox", Maker<TCheckListBox>(), {L"TCustomListBox"}, {L"TListBox"}},
        TClassCase{L"TLabel", Maker<TLabel>(), {L"TGraphicControl"}, {L"TWinControl"}},
        TClassCase{L"TRadioGroup", Maker<TRadioGroup>(), {L"TCustomGroupBox"}, {L"TGroupBox"}},
        TClassCase{L"TBitBtn", Maker<TBitBtn>(), {L"TButton", L"TButtonControl"}, {}},
        TClassCase{L"TForm", Maker<TForm>(), {L"TCustomForm", L"TWinControl"}, {}},
        TClassCase{L"TAction", Maker<TAction>(), {L"TCustomAction", L"TBasicAction"}, {}}),
    [](const testing::TestParamInfo<TClassCase>& p) { return ToUtf8(p.param.ClassName); });

// Counts live instances so the test sees who freed what.
class TCounted : public TComponent
{
public:
    explicit TCounted(TComponent* owner, int& live) : TComponent(owner), live_(live) { ++live_; }
    ~TCounted() override { --live_; }

private:
    // Refers to the counter in the test, which therefore has to outlive the objects. That is why
    // live is declared before the owner there.
    int& live_;
};

// The counter runs 3, 1, 0. Deleting a takes b with it, and resetting the owner frees the third
// object, to which the test keeps no pointer.
TEST(ComponentTest, OwnerFreesItsComponentsAndAFreedComponentLeavesItsOwner)
{
    int live = 0;
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* a = new TCounted(owner.get(), live);
    auto* b = new TCounted(a, live); // owned by a, not by the owner
    new TCounted(owner.get(), live);
    a->SetName(L"A");
    b->SetName(L"B");
    ASSERT_EQ(live, 3);
    // Two and not three, since b is counted in the list of a.
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->FindComponent(L"a"), a);       // names match without regard to case
    EXPECT_EQ(owner->FindComponent(L"B"), nullptr); // only direct components

    delete a; // frees b as well, and leaves the owner's list
    EXPECT_EQ(live, 1);
    EXPECT_EQ(owner->ComponentCount(), 1);
    owner.reset();
    EXPECT_EQ(live, 0);
}

// Both components share one owner, and names have to be unique within it.
TEST(ComponentTest, DuplicateOrInvalidNamesAreRefused)
{
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName(L"Edit1");
    // Names that differ only in case are duplicates, in line with the lookup that ignores case.
    EXPECT_THROW(b->SetName(L"EDIT1"), EComponentError);
    // A name has to be a valid identifier, so it cannot begin with a digit.
    EXPECT_THROW(b->SetName(L"1Edit"), EComponentError);
    // Two components have the indices 0 and 1, so 2 is the first index past the end.
    EXPECT_THROW(owner.Components(2), EListError);
    // A refused name does no lasting harm: the same component still accepts a valid one.
    b->SetName(L"Edit2");
    EXPECT_EQ(b->Name(), L"Edit2");
}

// The action and the popup menu are deleted directly, while their owner and the button live on.
// The button must drop its pointers at that moment, or the getters would return freed objects.
TEST(ComponentTest, FreeingAReferencedComponentClearsTheReference)
{
    TForm form(nullptr);
    auto* action = new TAction(&form);
    auto* button = new TButton(&form);
    auto* popup = new TPopupMenu(&form);
    button->SetAction(action);
    button->SetPopupMenu(popup);
    delete action;
    delete popup;
    EXPECT_EQ(button->Action(), nullptr);
    EXPECT_EQ(button->PopupMenu(), nullptr);
    button->Click(); // must not reach the freed action
}

// ---- Published properties --------------------------------------------------------------------

struct TPropertyCase
{
    // Name of a component on TAllControlsForm, not a class name.
    const wchar_t* Component;
    // May be a dotted path into a sub-object. Every part has to exist, so EditLabel.Missing is not
    // published although EditLabel is.
    const wchar_t* Property;
    bool Published;
};

class PublishedPropertyTest : public testing::TestWithParam<TPropertyCase>
{
protected:
    // Built on first use and shared by all rows that run in the process, so a test here may read
    // the form but must not change it. It is kept until the process ends, and no destructor runs
    // for it during static teardown.
    static TAllControlsForm& Form()
    {
        static TAllControlsForm* form = new TAllControlsForm(nullptr);
        return *form;
    }
};

TEST_P(PublishedPropertyTest, ClassPublishesExactlyItsProperties)
{
    const TPropertyCase& c = GetParam();
    TComponent* component = Form().FindComponent(c.Component);
    // Stops here when a name is misspelled. Otherwise a row that expects false could pass for lack
    // of a component.
    ASSERT_NE(component, nullptr) << ToUtf8(c.Component);
    // Comparing with the expected flag checks both directions: a property that is published by
    // mistake fails as much as a missing one.
    EXPECT_EQ(IsPublishedProp(component, c.Property), c.Published);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PublishedPropertyTest,
    testing::Values(TPropertyCase{L"Label1", L"Caption", true},
                    TPropertyCase{L"Edit1", L"Caption", false}, // edits publish Text instead
                    TPropertyCase{L"Edit1", L"Text", true}, TPropertyCase{L"Memo1", L"Lines", true},
                    TPropertyCase{L"Memo1", L"Caption", false},
                    TPropertyCase{L"ComboBox1", L"Items", true},
                    TPropertyCase{L"ComboBox1", L"Caption", false},
                    TPropertyCase{L"CheckBox1", L"Checked", true},
                    TPropertyCase{L"RadioGroup1", L"ItemIndex", true},
                    TPropertyCase{L"TrackBar1", L"Position", true},
                    TPropertyCase{L"LabeledEdit1", L"EditLabel.Caption", true},
                    TPropertyCase{L"LabeledEdit1", L"EditLabel.Missing", false},
                    TPropertyCase{L"PanelLeft", L"ParentBackground", true},
                    TPropertyCase{L"Image1", L"ParentBackground", false}, // not windowed
                    TPropertyCase{L"ScrollBar1", L"ParentBackground", true},
                    TPropertyCase{L"MFile", L"Caption", true},
                    TPropertyCase{L"MainMenu1", L"Hint", false},
                    TPropertyCase{L"Timer1", L"Caption", false},
                    TPropertyCase{L"ValueListEditor1", L"Strings", true}),
    [](const testing::TestParamInfo<TPropertyCase>& p)
    {
        // Test names may hold only letters, digits and underscores, so the dot of a property path
        // is replaced: LabeledEdit1 with EditLabel.Caption becomes LabeledEdit1_EditLabel_Caption.
        std::string name = ToUtf8(String(p.param.Component) + L"_" + p.param.Property);
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

} // namespace
