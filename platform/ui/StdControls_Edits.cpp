// Edits and memos.

#include "platform/ui/StdControls.h"

#include <algorithm>

// ---- Edits -----------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 23);
}

void TCustomEdit::SetText(const String& value)
{
    if (value == text_)
        return;
    // StoreSelection clamps against the current text, so the new text has to be in place before it
    // is called.
    text_ = value;
    // The user's caret stays where the typing left it; the peer reports it.
    if (typing_)
        StoreSelection(selStart_, selLength_);
    else
        StoreSelection(0, 0);
    Changed(L"Text");
    Change();
}

void TCustomEdit::UserSetText(const String& value)
{
    if (value == Text())
        return;
    // Set before SetText, so an OnChange handler already sees the edit as modified.
    modified_ = true;
    typing_ = true;
    // typing_ tells SetText to keep the caret. It must be reset on an exception too, or the next
    // SetText from the program would keep the old caret instead of moving it to 0.
    try
    {
        SetText(value);
    }
    catch (...)
    {
        typing_ = false;
        throw;
    }
    typing_ = false;
}

String TCustomEdit::SelText() const
{
    const String text = Text();
    // substr throws for a start past the end, so the start is capped at the text's size; a length
    // that runs past the end is simply cut.
    return text.substr(std::min<size_t>(size_t(selStart_), text.size()), size_t(selLength_));
}

// Start is clamped first and length then to what remains, so the selection lies within the text.
// With 10 characters, (8, 5) becomes (8, 2), (12, 3) becomes (10, 0) and a negative start becomes
// 0.
void TCustomEdit::StoreSelection(int start, int length)
{
    const int size = static_cast<int>(Text().size());
    selStart_ = std::clamp(start, 0, size);
    selLength_ = std::clamp(length, 0, size - selStart_);
}

void TCustomEdit::Select(int start, int length)
{
    StoreSelection(start, length);
    Changed(L"Selection");
}

// Unlike Select, stores the selection without announcing it through Changed.
void TCustomEdit::UserSetSelection(int start, int length)
{
    StoreSelection(start, length);
}

void TCustomEdit::Change()
{
    FireEvent(OnChange, this);
}

void TCustomEdit::SetReadOnly(bool value)
{
    readOnly_ = value;
    Changed(L"ReadOnly");
}

void TCustomEdit::SetPasswordChar(wchar_t value)
{
    passwordChar_ = value;
    Changed(L"PasswordChar");
}

void TCustomEdit::SetBorderStyle(TBorderStyle value)
{
    borderStyle_ = value;
    Changed(L"BorderStyle");
}

const TPropertyTable& TEdit::ClassProperties()
{
    using C = TEdit;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"Text", &C::Text, &C::SetText),
         PublishedProp<C>(L"ReadOnly", &C::ReadOnly, &C::SetReadOnly),
         PublishedProp<C>(L"MaxLength", &C::MaxLength, &C::SetMaxLength),
         PublishedProp<C>(L"BorderStyle", &C::BorderStyle, &C::SetBorderStyle)});
    return table;
}

// ---- Memo ------------------------------------------------------------------------------------

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner)
{
    SetBounds(0, 0, 185, 89);
    // Changes to the lines are reported here, which is why SetLines and SetText call neither
    // Changed nor Change themselves.
    lines_.OnChange = [this](TObject*)
    {
        Changed(L"Lines");
        Change();
    };
}

TCustomMemo::~TCustomMemo()
{
    // The handler captures this; detaching it keeps lines_ from calling into a control that is
    // already being destroyed.
    lines_.OnChange = nullptr;
}

const TPropertyTable& TCustomMemo::ClassProperties()
{
    using C = TCustomMemo;
    // Lines gets a getter and no setter; the const_cast lets that getter call Lines() on the const
    // control it receives.
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"Lines", [](const C& c) { return const_cast<C&>(c).Lines(); }),
         PublishedProp<C>(L"ReadOnly", &C::ReadOnly, &C::SetReadOnly),
         PublishedProp<C>(L"ScrollBars", &C::ScrollBars, &C::SetScrollBars),
         PublishedProp<C>(L"WordWrap", &C::WordWrap, &C::SetWordWrap)});
    return table;
}

void TCustomMemo::SetLines(const TStrings* value)
{
    // Null is accepted and empties the memo.
    if (value)
        lines_.Assign(*value);
    else
        lines_.Clear();
}

String TCustomMemo::Text() const
{
    // The control's text has no line break after the last line, as the platform's memo.
    String text = lines_.Text();
    // Removes one break only, so a text ending in two breaks still shows its empty last line.
    if (!text.empty() && text.back() == L'\n')
        text.pop_back();
    return text;
}

void TCustomMemo::SetText(const String& value)
{
    if (value == Text())
        return;
    // The content lives in lines_, from which Text() rebuilds the string; text_ is not written
    // here.
    lines_.SetText(value);
}

void TCustomMemo::SetScrollBars(TScrollStyle value)
{
    scrollBars_ = value;
    Changed(L"ScrollBars");
}

void TCustomMemo::SetWordWrap(bool value)
{
    wordWrap_ = value;
    Changed(L"WordWrap");
}
