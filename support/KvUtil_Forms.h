#pragma once
// Form utilities of the KvUtil module: switching ParentBackground or DoubleBuffered of the
// windowed controls a form owns, giving every control reachable from a form one font name, and
// fitting a control to a picture's aspect ratio inside its parent.

#include "platform/ui/ExtControls.h"
#include "platform/ui/Forms.h"

#include <set>

// The windowed controls the form owns directly (not those of its components), scroll bars only
// with includeScrollBars, get ParentBackground := value where their class publishes it.
// Always true.
bool SetParentBackground(TForm* form, bool value, bool includeScrollBars);
bool SetParentBackgroundAllForms(bool value, bool includeScrollBars);
// The same selection of controls; each gets DoubleBuffered := value. Always true.
bool SetDoubleBuffered(TForm* form, bool value, bool includeScrollBars);
bool SetDoubleBufferedAllForms(bool value, bool includeScrollBars);

// An empty fontName takes the name remembered by the operation ("Tahoma" at first); a
// non-empty one becomes the remembered name. Every form of the application, or one form and
// the components it owns, and every object reachable from them through published object
// properties, has its font renamed once.
void SetFontNameAllForms(const String& fontName);
void SetFontNameOfForm(TForm* form, const String& fontName);
// The recursive worker: renames the font of a control, then follows the object's published
// object properties; objects already in visited are skipped.
void SetFontNameOfObject(TObject* object, const String& fontName, std::set<TObject*>& visited);

// Sizes the control to the picture's aspect ratio inside the parent's client area less margin
// on each side, and centres it there. A picture without width or height makes it 1 by 1.
void FitControlToParent(TControl* control, int pictureWidth, int pictureHeight, TControl* parent,
                        int margin);
void FitImageToParent(TImage* image, TControl* parent, int margin);
