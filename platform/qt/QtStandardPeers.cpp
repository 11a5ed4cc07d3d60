/*
 * Builds the Qt widgets of the standard controls and keeps them in step with their model objects
 * in both directions. CreateWidget makes the widget, ConnectInput sends the user's changes to the
 * model through GuardedInput, and SyncState writes the model's properties onto the widget.
 * SyncState can run many times on one widget, so setters that would disturb a caret, a list or an
 * undo history are called after a comparison. Methods cast Widget() to the type that CreateWidget
 * of the same class returns, so the two have to change together.
 */
#include "platform/qt/QtStandardPeers.h"

#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"
#include "platform/qt/QtConvert.h"
#include "platform/qt/QtPicturePeers.h"
#include "platform/ui/ExtControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

// Keeps order and count, blank strings included, so index i here is index i in the model; the
// combo and list box peers hand row numbers back to the model on that basis.
QStringList ToQStringList(const TStrings& strings)
{
    QStringList list;
    for (int i = 0; i < strings.Count(); ++i)
        list << ToQString(strings.Strings(i));
    return list;
}

Qt::Alignment ToQtAlignment(TAlignment alignment)
{
    switch (alignment)
    {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

namespace
{
Qt::Alignment VerticalAlignment(TTextLayout layout)
{
    switch (layout)
    {
    case tlCenter:
        return Qt::AlignVCenter;
    case tlBottom:
        return Qt::AlignBottom;
    default:
        return Qt::AlignTop;
    }
}

// The platform shows "&&" as "&" and "&x" as an underlined x; QLabel without a buddy shows the
// text as it is, so the accelerator marks are dropped here.
QString WithoutAccelerators(const String& caption)
{
    QString text;
    const QString source = ToQString(caption);
    for (qsizetype i = 0; i < source.size(); ++i)
    {
        // Skips the mark and copies the character after it unseen: "&File" gives "File" and "A &&
        // B" gives "A & B". The size test keeps a lone "&" at the very end, which has nothing
        // after it to copy.
        if (source[i] == '&' && i + 1 < source.size())
            ++i;
        text += source[i];
    }
    return text;
}

// A missing or empty glyph yields a null QIcon, and setting that removes an icon the button showed
// before.
QIcon GlyphIcon(const TBitmap* glyph)
{
    return glyph && !glyph->Empty() ? QIcon(QPixmap::fromImage(ToQImage(*glyph))) : QIcon();
}
} // namespace

// ---- Labels ----------------------------------------------------------------------------------

QWidget* TQtLabelPeer::CreateWidget()
{
    return new QLabel;
}

void TQtLabelPeer::SyncState()
{
    auto* label = static_cast<QLabel*>(Widget());
    const auto& model = ModelOf<TCustomLabel>(*this);
    label->setText(WithoutAccelerators(model.Caption()));
    label->setWordWrap(model.WordWrap());
    label->setAlignment(ToQtAlignment(model.Alignment()) | VerticalAlignment(model.Layout()));
    // Comes last because an auto-sized label is measured from the text and wrapping just set.
    ApplyBounds();
}

void TQtLabelPeer::ApplyBounds()
{
    const auto& model = ModelOf<TCustomLabel>(*this);
    // With AutoSize the model's size is a minimum: a wrapping label of 100 by 13 whose text needs
    // 39 pixels of height becomes 100 by 39, and a non-wrapping one with a size hint of 140 by 13
    // becomes 140 by 13.
    QSize size(model.Width(), model.Height());
    // An auto-sized label shows its whole text even where the model could not measure it: a
    // wrapping one keeps its width and grows in height, any other grows to its text.
    if (model.AutoSize() && model.WordWrap())
        size.setHeight(std::max(size.height(), Widget()->heightForWidth(size.width())));
    else if (model.AutoSize())
        size = size.expandedTo(Widget()->sizeHint());
    Widget()->setGeometry(model.Left(), model.Top(), size.width(), size.height());
}

void TQtLabelPeer::ApplyColor()
{
    if (!ModelOf<TCustomLabel>(*this).Transparent())
        ApplyBackground(false);
}

QWidget* TQtStaticTextPeer::CreateWidget()
{
    return new QLabel;
}

void TQtStaticTextPeer::SyncState()
{
    auto* label = static_cast<QLabel*>(Widget());
    const auto& model = ModelOf<TStaticText>(*this);
    label->setText(WithoutAccelerators(model.Caption()));
    label->setAlignment(ToQtAlignment(model.Alignment()) | Qt::AlignTop);
    switch (model.BorderStyle())
    {
    case sbsSingle:
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        break;
    case sbsSunken:
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    default:
        label->setFrameStyle(QFrame::NoFrame);
        break;
    }
}

void TQtStaticTextPeer::ApplyColor()
{
    if (!ModelOf<TStaticText>(*this).Transparent())
        ApplyBackground(false);
}

// ---- Edits -----------------------------------------------------------------------------------

QWidget* TQtEditPeer::CreateWidget()
{
    return new QLineEdit;
}

void TQtEditPeer::ConnectInput()
{
    auto* edit = static_cast<QLineEdit*>(Widget());
    // textEdited fires for typing and pasting but not for setText, so text written by SyncState
    // does not come back as user input.
    QObject::connect(edit, &QLineEdit::textEdited, Context(),
                     GuardedInput([this](const QString& text)
                                  { ModelOf<TCustomEdit>(*this).UserSetText(FromQString(text)); }));
    // Serves both signals, since the caret can move with nothing selected. QLineEdit gives -1 as
    // selectionStart in that case, hence the caret position: "el" selected in "hello" reports
    // start 1, length 2, and a bare caret after "he" reports start 2, length 0.
    const auto reportSelection = GuardedInput(
        [this, edit]
        {
            const bool selected = edit->hasSelectedText();
            ModelOf<TCustomEdit>(*this).UserSetSelection(
                selected ? edit->selectionStart() : edit->cursorPosition(),
                selected ? static_cast<int>(edit->selectedText().size()) : 0);
        });
    QObject::connect(edit, &QLineEdit::selectionChanged, Context(), reportSelection);
    QObject::connect(edit, &QLineEdit::cursorPositionChanged, Context(), reportSelection);
}

void TQtEditPeer::PropertyChanged(const String& name)
{
    // A selection change takes a short path that moves the caret and selection without a
    // SyncState. With no widget there is nothing to select in, so that case goes to the base class
    // like the other properties.
    if (name != L"Selection" || !Widget())
    {
        TQtControlPeer::PropertyChanged(name);
        return;
    }
    TPeerSync sync(Widget());
    ApplySelection();
}

void TQtEditPeer::ApplySelection()
{
    auto* edit = static_cast<QLineEdit*>(Widget());
    const auto& model = ModelOf<TCustomEdit>(*this);
    // The caret goes to the far end of the selection, where the platform puts it.
    if (model.SelLength() > 0)
        edit->setSelection(model.SelStart(), model.SelLength());
    else
        edit->setCursorPosition(model.SelStart());
}

void TQtEditPeer::SyncState()
{
    auto* edit = static_cast<QLineEdit*>(Widget());
    const auto& model = ModelOf<TCustomEdit>(*this);
    edit->setReadOnly(model.ReadOnly());
    // Qt sets the text again on a new maximum, with the caret at its end.
    const int maxLength = model.MaxLength() > 0 ? model.MaxLength() : 32767;
    // Done before the text comparison below, since a smaller maximum cuts the text in the widget.
    // A MaxLength of zero or less becomes 32767, the default of QLineEdit.
    if (edit->maxLength() != maxLength)
        edit->setMaxLength(maxLength);
    edit->setEchoMode(model.PasswordChar() != 0 ? QLineEdit::Password : QLineEdit::Normal);
    edit->setFrame(model.BorderStyle() != bsNone);
    const QString text = ToQString(model.Text());
    // setText moves the caret and clears the undo history. When the model already holds what the
    // user just typed, this test leaves the widget untouched.
    if (edit->text() != text)
    {
        // A text set in code shows from its start, not scrolled to its end as Qt leaves it.
        edit->setText(text);
        ApplySelection();
    }
}

QWidget* TQtMemoPeer::CreateWidget()
{
    return new QPlainTextEdit;
}

void TQtMemoPeer::ConnectInput()
{
    auto* memo = static_cast<QPlainTextEdit*>(Widget());
    QObject::connect(memo, &QPlainTextEdit::textChanged, Context(),
                     GuardedInput(
                         [this, memo]
                         {
                             auto& model = ModelOf<TCustomMemo>(*this);
                             const String text = FromQString(memo->toPlainText());
                             // textChanged also fires for setPlainText, unlike textEdited of a
                             // line edit. Text equal to the model's lines is dropped here before
                             // it could mark the memo as modified; lines "a" and "b" are joined by
                             // a line feed, just as in SyncState.
                             if (FromQString(ToQStringList(*model.Lines()).join('\n')) == text)
                                 return;
                             model.SetText(text);
                             model.SetModified(true);
                         }));
}

void TQtMemoPeer::SyncState()
{
    auto* memo = static_cast<QPlainTextEdit*>(Widget());
    const auto& model = ModelOf<TCustomMemo>(*this);
    const QString text = ToQStringList(*model.Lines()).join('\n');
    // setPlainText puts the caret at the start and drops the undo history, so a sync with
    // unchanged text must not reach it.
    if (memo->toPlainText() != text)
        memo->setPlainText(text);
    memo->setReadOnly(model.ReadOnly());
    memo->setLineWrapMode(model.WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const TScrollStyle bars = model.ScrollBars();
    memo->setHorizontalScrollBarPolicy(
        bars == ssHorizontal || bars == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    memo->setVerticalScrollBarPolicy(bars == ssVertical || bars == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                          : Qt::ScrollBarAsNeeded);
}

// ---- Buttons ---------------------------------------------------------------------------------

QWidget* TQtButtonPeer::CreateWidget()
{
    auto* button = new QPushButton;
    // In a QDialog Qt makes push buttons auto-default, and the focused one would then take over
    // Enter. With that off, the default button is the one SyncState marks from the model.
    button->setAutoDefault(false);
    return button;
}

void TQtButtonPeer::ConnectInput()
{
    QObject::connect(static_cast<QPushButton*>(Widget()), &QPushButton::clicked, Context(),
                     GuardedInput([this] { Control()->Click(); }));
}

void TQtButtonPeer::SyncState()
{
    auto* button = static_cast<QPushButton*>(Widget());
    const auto& model = ModelOf<TButton>(*this);
    button->setText(ToQString(model.Caption()));
    button->setDefault(model.Default());
    // Plain and glyph buttons share this peer; the cast fails for a plain one, which gets no icon.
    if (const auto* bitBtn = dynamic_cast<const TBitBtn*>(&model))
        button->setIcon(GlyphIcon(bitBtn->ShownGlyph()));
}

QWidget* TQtSpeedButtonPeer::CreateWidget()
{
    auto* button = new QToolButton;
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

void TQtSpeedButtonPeer::ConnectInput()
{
    QObject::connect(static_cast<QToolButton*>(Widget()), &QToolButton::clicked, Context(),
                     GuardedInput([this] { Control()->Click(); }));
}

void TQtSpeedButtonPeer::SyncState()
{
    auto* button = static_cast<QToolButton*>(Widget());
    const auto& model = ModelOf<TSpeedButton>(*this);
    button->setText(ToQString(model.Caption()));
    button->setIcon(GlyphIcon(model.Glyph()));
    button->setToolButtonStyle(model.Caption().empty() ? Qt::ToolButtonIconOnly
                                                       : Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(model.Flat());
    // Has to come before setChecked, which Qt ignores on a button that is not checkable. With
    // GroupIndex 1 and Down set the button stays pressed; with GroupIndex 0 it is an ordinary push
    // button.
    button->setCheckable(model.GroupIndex() > 0);
    button->setChecked(model.Down());
}

// ---- Check boxes and radio buttons -----------------------------------------------------------

QWidget* TQtCheckBoxPeer::CreateWidget()
{
    return new QCheckBox;
}

void TQtCheckBoxPeer::ConnectInput()
{
    // Qt has already moved its own state; the model's state wins when it syncs back.
    QObject::connect(static_cast<QCheckBox*>(Widget()), &QCheckBox::clicked, Context(),
                     GuardedInput([this] { ModelOf<TCheckBox>(*this).Toggle(); }));
}

void TQtCheckBoxPeer::SyncState()
{
    auto* box = static_cast<QCheckBox*>(Widget());
    const auto& model = ModelOf<TCheckBox>(*this);
    box->setText(ToQString(model.Caption()));
    box->setTristate(model.AllowGrayed());
    box->setCheckState(model.State() == cbChecked  ? Qt::Checked
                       : model.State() == cbGrayed ? Qt::PartiallyChecked
                                                   : Qt::Unchecked);
}

QWidget* TQtRadioButtonPeer::CreateWidget()
{
    auto* button = new QRadioButton;
    // The model unchecks the siblings; Qt's own exclusive groups would fight it.
    button->setAutoExclusive(false);
    return button;
}

void TQtRadioButtonPeer::ConnectInput()
{
    QObject::connect(static_cast<QRadioButton*>(Widget()), &QRadioButton::clicked, Context(),
                     GuardedInput(
                         [this]
                         {
                             // With auto-exclusion off, Qt flips the button at each click, so
                             // clicking a checked one unchecks it on screen. The PropertyChanged
                             // call below does not depend on whether the model's value changed, so
                             // the widget is brought back to it in that case too.
                             ModelOf<TRadioButton>(*this).Toggle();
                             // A click on a checked button leaves it checked.
                             PropertyChanged(L"Checked");
                         }));
}

void TQtRadioButtonPeer::SyncState()
{
    auto* button = static_cast<QRadioButton*>(Widget());
    const auto& model = ModelOf<TRadioButton>(*this);
    button->setText(ToQString(model.Caption()));
    button->setChecked(model.Checked());
}

// ---- Combo boxes -----------------------------------------------------------------------------

QWidget* TQtComboPeer::CreateWidget()
{
    return new QComboBox;
}

void TQtComboPeer::ConnectInput()
{
    auto* combo = static_cast<QComboBox*>(Widget());
    // activated reports a choice made by the user, even of the item already current, and not a
    // setCurrentIndex from code. Typing is wired in ConnectLineEdit, because the line edit exists
    // just while the combo is editable.
    QObject::connect(
        combo, &QComboBox::activated, Context(),
        GuardedInput([this](int index) { ModelOf<TCustomCombo>(*this).SelectItem(index); }));
}

void TQtComboPeer::ConnectLineEdit()
{
    auto* combo = static_cast<QComboBox*>(Widget());
    // Qt deletes the line edit when the combo stops being editable and makes a new one later, so
    // the mark sits on the line edit and not on the peer. A repeated sync finds the mark and
    // returns; otherwise one keystroke would reach UserSetText several times.
    if (!combo->lineEdit() || combo->lineEdit()->property("vxConnected").toBool())
        return;
    combo->lineEdit()->setProperty("vxConnected", true);
    QObject::connect(
        combo->lineEdit(), &QLineEdit::textEdited, Context(),
        GuardedInput([this](const QString& text)
                     { ModelOf<TCustomCombo>(*this).UserSetText(FromQString(text)); }));
    WatchInput(combo->lineEdit());
}

void TQtComboPeer::SyncState()
{
    auto* combo = static_cast<QComboBox*>(Widget());
    const auto& model = ModelOf<TCustomCombo>(*this);
    const bool editable = model.Style() == csDropDown || model.Style() == csSimple;
    if (combo->isEditable() != editable)
        combo->setEditable(editable);
    const QStringList items = ToQStringList(*model.Items());
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    // A refill resets the current index and an editable combo's text, so it happens just when a
    // text, the order or the count differs. The icons go with the old items and are made again for
    // a colour box.
    if (shown != items)
    {
        combo->clear();
        combo->addItems(items);
        if (const auto* colors = dynamic_cast<const TColorBox*>(&model))
            for (int i = 0; i < combo->count(); ++i)
            {
                QPixmap swatch(12, 12);
                swatch.fill(ToQColor(colors->Colors(i)));
                combo->setItemIcon(i, QIcon(swatch));
            }
    }
    combo->setMaxVisibleItems(model.DropDownCount() > 0 ? model.DropDownCount() : 8);
    // Filling an empty combo can make Qt select its first item, so the index is set again after a
    // refill; -1 leaves no item current.
    combo->setCurrentIndex(model.ItemIndex());
    // The text goes last because setCurrentIndex replaces what the line edit shows: a typed text
    // that matches no item, with ItemIndex -1, would be blanked. lineEdit() is null unless the
    // combo is editable.
    if (editable)
    {
        ConnectLineEdit();
        const QString text = ToQString(model.Text());
        if (combo->lineEdit()->text() != text)
            combo->lineEdit()->setText(text);
    }
}

// ---- List boxes ------------------------------------------------------------------------------

QWidget* TQtListBoxPeer::CreateWidget()
{
    return new QListWidget;
}

void TQtListBoxPeer::ConnectInput()
{
    auto* list = static_cast<QListWidget*>(Widget());
    QObject::connect(list, &QListWidget::currentRowChanged, Context(),
                     GuardedInput(
                         [this](int row)
                         {
                             auto& model = ModelOf<TCustomListBox>(*this);
                             // Clearing the list reports row -1, which is no choice of the user; a
                             // row the model already holds is skipped as well.
                             if (row >= 0 && row != model.ItemIndex())
                                 model.SelectItem(row);
                         }));
    QObject::connect(list, &QListWidget::itemSelectionChanged, Context(),
                     GuardedInput(
                         [this, list]
                         {
                             auto& model = ModelOf<TCustomListBox>(*this);
                             if (!model.MultiSelect())
                                 return;
                             // The signal names no rows, so the rows are compared and the
                             // differing ones written: with row 0 selected in the model, adding
                             // row 2 gives one SetSelected(2, true). Both counts bound the loop,
                             // so neither side is indexed past its end.
                             for (int i = 0; i < list->count() && i < model.Count(); ++i)
                                 if (model.Selected(i) != list->item(i)->isSelected())
                                     model.SetSelected(i, list->item(i)->isSelected());
                         }));
    QObject::connect(list, &QListWidget::itemChanged, Context(),
                     GuardedInput(
                         [this, list](QListWidgetItem* item)
                         {
                             auto* checks = dynamic_cast<TCheckListBox*>(Control());
                             const int row = list->row(item);
                             // itemChanged also fires for a new text or new flags, so the model is
                             // toggled just when the tick differs from it. A list without check
                             // boxes fails the cast and does nothing.
                             if (checks &&
                                 (item->checkState() == Qt::Checked) != checks->Checked(row))
                                 checks->ToggleCheck(row);
                         }));
}

void TQtListBoxPeer::SyncState()
{
    auto* list = static_cast<QListWidget*>(Widget());
    const auto& model = ModelOf<TCustomListBox>(*this);
    const auto* checks = dynamic_cast<const TCheckListBox*>(&model);
    const QStringList items = ToQStringList(*model.Items());
    // A different count rebuilds the list. With the same count the loop below rewrites changed
    // texts in place, so renaming one of three items keeps the other rows and their selection.
    if (list->count() != items.size())
    {
        list->clear();
        list->addItems(items);
    }
    list->setSelectionMode(model.MultiSelect() ? QAbstractItemView::ExtendedSelection
                                               : QAbstractItemView::SingleSelection);
    for (int i = 0; i < list->count(); ++i)
    {
        QListWidgetItem* item = list->item(i);
        if (item->text() != items[i])
            item->setText(items[i]);
        if (checks)
        {
            // An item without ItemIsEnabled is greyed and cannot be ticked by the user. The box
            // itself appears once the item has a check state.
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
            if (checks->ItemEnabled(i))
                flags |= Qt::ItemIsEnabled;
            item->setFlags(flags);
            item->setCheckState(checks->Checked(i) ? Qt::Checked : Qt::Unchecked);
        }
        if (model.MultiSelect())
            item->setSelected(model.Selected(i));
    }
    if (list->currentRow() != model.ItemIndex())
        list->setCurrentRow(model.ItemIndex());
}

// ---- Scroll bars -----------------------------------------------------------------------------

QWidget* TQtScrollBarPeer::CreateWidget()
{
    return new QScrollBar;
}

void TQtScrollBarPeer::ConnectInput()
{
    QObject::connect(
        static_cast<QScrollBar*>(Widget()), &QScrollBar::valueChanged, Context(),
        GuardedInput([this](int value) { ModelOf<TScrollBar>(*this).SetPosition(value); }));
}

void TQtScrollBarPeer::SyncState()
{
    auto* bar = static_cast<QScrollBar*>(Widget());
    const auto& model = ModelOf<TScrollBar>(*this);
    bar->setOrientation(model.Kind() == sbVertical ? Qt::Vertical : Qt::Horizontal);
    // The range goes before the value, because QScrollBar clamps its value to the range. Going
    // from 0..99 to 0..200 with Position 150, the other order would stop the bar at 99.
    bar->setRange(model.Min(), model.Max());
    bar->setValue(model.Position());
}
