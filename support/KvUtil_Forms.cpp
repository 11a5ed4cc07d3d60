/*
 * Applies one setting to many controls by walking ownership lists, and scales a control to fit its
 * parent. The background and buffering switches go from the application's forms to the windowed
 * controls each form owns. The font change goes deeper: from a form and its components it follows
 * published object properties recursively, with a visited set so that shared or circular
 * references come to an end. Two remembered font names last for the whole process, one for the
 * all-forms operation and one for the single form.
 */
#include "support/KvUtil_Forms.h"

#include "platform/core/Numerics.h"
#include "platform/graphics/Graphics.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{

String& RememberedFontOfAllForms()
{
    static String name = L"Tahoma";
    return name;
}

String& RememberedFontOfForm()
{
    static String name = L"Tahoma";
    return name;
}

// An empty name takes the remembered one; a given name is remembered.
String TakeFontName(String& remembered, const String& fontName)
{
    // The remembered name starts non-empty and only a non-empty name replaces it, so the result is
    // never empty.
    if (!fontName.empty())
        remembered = fontName;
    return remembered;
}

// The windowed controls a form owns, scroll bars only when asked for.
void ForEachOwnedWinControl(TForm* form, bool includeScrollBars,
                            const std::function<void(TWinControl&)>& action)
{
    if (!form)
        return;
    for (int i = 0; i < form->ComponentCount(); ++i)
    {
        auto* control = dynamic_cast<TWinControl*>(form->Components(i));
        // The test goes by class name through the ancestors, so descendants of TScrollBar are left
        // out too.
        if (control && (includeScrollBars || !control->InheritsFrom(L"TScrollBar")))
            action(*control);
    }
}

void ForEachForm(const std::function<void(TForm*)>& action)
{
    if (!Application)
        return;
    // Only forms that the application owns directly are reached; a form owned by another form is
    // not.
    for (int i = 0; i < Application->ComponentCount(); ++i)
        if (auto* form = dynamic_cast<TForm*>(Application->Components(i)))
            action(form);
}

} // namespace

bool SetParentBackground(TForm* form, bool value, bool includeScrollBars)
{
    ForEachOwnedWinControl(form, includeScrollBars,
                           [value](TWinControl& control)
                           {
                               if (IsPublishedProp(&control, L"ParentBackground"))
                                   SetPropValue(&control, L"ParentBackground", value);
                           });
    return true;
}

bool SetParentBackgroundAllForms(bool value, bool includeScrollBars)
{
    ForEachForm([&](TForm* form) { SetParentBackground(form, value, includeScrollBars); });
    return true;
}

bool SetDoubleBuffered(TForm* form, bool value, bool includeScrollBars)
{
    ForEachOwnedWinControl(form, includeScrollBars,
                           [value](TWinControl& control) { control.SetDoubleBuffered(value); });
    return true;
}

bool SetDoubleBufferedAllForms(bool value, bool includeScrollBars)
{
    ForEachForm([&](TForm* form) { SetDoubleBuffered(form, value, includeScrollBars); });
    return true;
}

namespace
{

void SetFontNameOfFormIn(TForm* form, const String& fontName, std::set<TObject*>& visited)
{
    if (!form)
        return;
    // SetFontNameAllForms passes through here with a non-empty name, so once it has reached a form
    // with "Arial", a later SetFontNameOfForm with an empty name uses "Arial" as well. The reverse
    // does not hold.
    const String name = TakeFontName(RememberedFontOfForm(), fontName);
    SetFontNameOfObject(form, name, visited);
    for (int i = 0; i < form->ComponentCount(); ++i)
        SetFontNameOfObject(form->Components(i), name, visited);
}

} // namespace

void SetFontNameAllForms(const String& fontName)
{
    const String name = TakeFontName(RememberedFontOfAllForms(), fontName);
    std::set<TObject*> visited;
    ForEachForm([&](TForm* form) { SetFontNameOfFormIn(form, name, visited); });
}

void SetFontNameOfForm(TForm* form, const String& fontName)
{
    std::set<TObject*> visited;
    SetFontNameOfFormIn(form, fontName, visited);
}

void SetFontNameOfObject(TObject* object, const String& fontName, std::set<TObject*>& visited)
{
    // Marking the object before its properties are followed is what ends a cycle, such as two
    // objects whose properties point at each other. Null properties end here too.
    if (!object || !visited.insert(object).second)
        return;
    // Fonts are values of their controls here, not objects of their own, so a control's font is
    // renamed when the control is reached.
    if (auto* control = dynamic_cast<TControl*>(object))
    {
        // Changes a copy and hands it back through the setter, so size, style and colour stay as
        // they were.
        TFont font = *control->Font();
        font.Name = fontName;
        control->SetFont(&font);
    }
    for (const TPropInfo* info : GetPropList(object))
        if (info->Kind == TTypeKind::tkClass)
            SetFontNameOfObject(std::get<TObject*>(info->Get(*object)), fontName, visited);
}

void FitControlToParent(TControl* control, int pictureWidth, int pictureHeight, TControl* parent,
                        int margin)
{
    if (!control || !parent)
        return;
    if (pictureWidth == 0 || pictureHeight == 0)
    {
        control->SetBounds(control->Left(), control->Top(), 1, 1);
        return;
    }
    const double ratio = static_cast<double>(pictureHeight) / pictureWidth;
    const int clientWidth = parent->ClientWidth();
    const int clientHeight = parent->ClientHeight();
    const int64_t marginTwice = 2 * static_cast<int64_t>(margin);
    // Compares the two scale factors by cross-multiplying, in 64 bits so that large sizes cannot
    // overflow; the tighter direction sets the size. A 400 by 200 picture in a 300 by 300 client
    // area with margin 10 gives 60000 <= 120000, so the width becomes 280, the height 140, left 10
    // and top 80.
    if (static_cast<int64_t>(clientWidth) * pictureHeight <=
        static_cast<int64_t>(clientHeight) * pictureWidth)
    {
        control->SetWidth(TruncToInt(static_cast<double>(clientWidth - marginTwice)));
        control->SetHeight(TruncToInt(control->Width() * ratio));
    }
    else
    {
        control->SetHeight(TruncToInt(static_cast<double>(clientHeight - marginTwice)));
        control->SetWidth(TruncToInt(control->Height() / ratio));
    }
    control->SetLeft((clientWidth - control->Width()) / 2);
    control->SetTop((clientHeight - control->Height()) / 2);
}

void FitImageToParent(TImage* image, TControl* parent, int margin)
{
    // A missing image or picture changes nothing, while a picture of zero size goes on and gets
    // the 1 by 1 bounds.
    if (image && image->Picture())
        FitControlToParent(image, image->Picture()->Width(), image->Picture()->Height(), parent,
                           margin);
}
