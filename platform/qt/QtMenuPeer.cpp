/*
 * Builds Qt actions from a model menu, for a menu bar or a popup, and leads their clicks back to
 * the items. FillMenu does the building for both. A bar is filled once by SetMenuBar and again by
 * Rebuild after changes, which MenuChanged gathers into one timer call. A popup is built afresh
 * each time it opens, so it needs no change notices.
 */
#include "platform/qt/QtMenuPeer.h"

#include "platform/qt/QtControlPeer.h"
#include "platform/qt/QtConvert.h"
#include "platform/qt/QtInput.h"
#include "platform/qt/QtPicturePeers.h"
#include "platform/ui/CommonControls.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace
{
// The platform's short-cut: a virtual key plus 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt.
QKeySequence ToKeySequence(TShortCut shortCut)
{
    // The low byte is the key: 0x4041 splits into 0x41, the A key, and 0x4000, and gives Ctrl+A.
    const int key = QtKeyOf(static_cast<WORD>(shortCut & 0xFF));
    if (shortCut == 0 || key == 0)
        return QKeySequence();
    int modifiers = 0;
    if (shortCut & 0x2000)
        modifiers |= Qt::SHIFT;
    if (shortCut & 0x4000)
        modifiers |= Qt::CTRL;
    if (shortCut & 0x8000)
        modifiers |= Qt::ALT;
    return QKeySequence(key | modifiers);
}

QIcon ItemIcon(const TMenuItem& item, const TImageList* images)
{
    // Index 3 in a list of 3 images is already outside and gives no icon.
    if (!images || item.ImageIndex() < 0 || item.ImageIndex() >= images->Count())
        return QIcon();
    const TBitmap* bitmap = images->Bitmap(item.ImageIndex());
    return bitmap ? QIcon(QPixmap::fromImage(ToQImage(*bitmap))) : QIcon();
}

void AddAction(QWidget* target, QAction* action)
{
    target->addAction(action);
}
} // namespace

// Actions and submenus become children of the target and are freed with it. The click handler
// keeps the item's address, so an item has to outlive its action.
void FillMenu(QWidget* target, const TMenuItem& item, const TImageList* images)
{
    for (int i = 0; i < item.Count(); ++i)
    {
        TMenuItem* sub = item.Items(i);
        if (!sub->Visible())
            continue;
        if (sub->IsLine())
        {
            auto* separator = new QAction(target);
            separator->setSeparator(true);
            AddAction(target, separator);
            continue;
        }
        auto* action = new QAction(ItemIcon(*sub, images), ToQString(sub->Caption()), target);
        action->setEnabled(sub->Enabled());
        action->setToolTip(ToQString(sub->Hint()));
        action->setShortcut(ToKeySequence(sub->ShortCut()));
        // Has to precede setChecked, which Qt ignores on an action that isn't checkable.
        action->setCheckable(sub->Checked() || sub->AutoCheck() || sub->RadioItem());
        action->setChecked(sub->Checked());
        // An item with children opens its submenu and gets no click handler.
        if (sub->Count() > 0)
        {
            auto* menu = new QMenu(target);
            FillMenu(menu, *sub, images);
            action->setMenu(menu);
        }
        else
            QObject::connect(action, &QAction::triggered, action,
                             GuardedInput([sub] { sub->Click(); }));
        AddAction(target, action);
    }
}

bool IsMenuShortCut(const QWidget* window, const QKeyEvent& key)
{
    const QKeySequence pressed(key.keyCombination());
    // The search is recursive and so reaches the submenus. A disabled action doesn't count, which
    // leaves its key to the focused control.
    for (const QAction* action : window->findChildren<QAction*>())
        if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed)
            return true;
    return false;
}

TQtMenuPeer::TQtMenuPeer(TMenu* menu)
    : TComponent(menu), menu_(menu), context_(std::make_unique<QObject>())
{
    menu_->SetPeer(this);
}

TQtMenuPeer::~TQtMenuPeer()
{
    // First, because it cancels a rebuild still waiting on the timer, which would run on a deleted
    // peer.
    context_.reset();
    if (bar_)
        bar_->clear();
}

TQtMenuPeer* EnsureMenuPeer(TMenu* menu)
{
    if (auto* peer = dynamic_cast<TQtMenuPeer*>(menu->Peer()))
        return peer;
    // The constructor registers the peer with the menu, so the next call finds it.
    return new TQtMenuPeer(menu);
}

void TQtMenuPeer::MenuChanged(TMenuItem* /*item*/)
{
    // Ten changes in a row cause one rebuild: the first starts the timer and the others return
    // here.
    if (pending_ || !bar_)
        return;
    pending_ = true;
    QTimer::singleShot(0, context_.get(), [this] { Rebuild(); });
}

void TQtMenuPeer::SetMenuBar(QMenuBar* bar)
{
    bar_ = bar;
    Rebuild();
}

void TQtMenuPeer::Rebuild()
{
    // Cleared before the early return, or later changes would never start the timer again.
    pending_ = false;
    if (!bar_)
        return;
    bar_->clear();
    // clear() takes the actions out of the bar but doesn't delete those it owns. Deletion is
    // deferred because one of them may still be running its handler.
    for (QAction* old : bar_->findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    FillMenu(bar_, *menu_->Items(), menu_->Images());
}

void TQtMenuPeer::Popup(int X, int Y)
{
    QMenu popup;
    FillMenu(&popup, *menu_->Items(), menu_->Images());
    // Blocks until the menu closes, so the popup and its actions can live on the stack.
    popup.exec(QPoint(X, Y));
}
