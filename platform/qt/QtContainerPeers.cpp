#include "platform/qt/QtContainerPeers.h"

#include "platform/core/Classes.h"
#include "platform/qt/QtConvert.h"
#include "platform/qt/QtInput.h"
#include "platform/qt/QtMenuPeer.h"
#include "platform/qt/QtStandardPeers.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Menus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// ---- Forms -----------------------------------------------------------------------------------

QWidget* TQtFormPeer::CreateWidget()
{
    auto* window = new QWidget;
    layout_ = new QVBoxLayout(window);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    client_ = new QWidget;
    layout_->addWidget(client_);
    WatchInput(client_);
    return window;
}

void TQtFormPeer::ApplyBounds()
{
    // The model's bounds are the window's own area, without the window manager's frame, both
    // ways: a position that meant the frame here and the window there would move it by the
    // frame at every save and restore. A maximized window is placed by the window manager.
    const auto& form = ModelOf<TCustomForm>(*this);
    if (form.WindowState() == wsNormal)
        Widget()->setGeometry(form.Left(), form.Top(), form.Width(), form.Height());
}

void TQtFormPeer::TakeGeometry()
{
    auto& form = ModelOf<TCustomForm>(*this);
    QWidget* window = Widget();
    if (!window->isVisible())
        return;
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    const TRect frame(inner.left() - outer.left(), inner.top() - outer.top(),
                      outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const bool framedNow = form.WindowFrame() == TRect() && frame != TRect();
    if (frame != form.WindowFrame())
        form.SetWindowFrame(frame);
    const Qt::WindowStates state = window->windowState() & ~Qt::WindowStates(Qt::WindowActive);
    const bool normal = form.WindowState() == wsNormal && state == Qt::WindowNoState;
    // A maximized window gets what the window manager leaves inside its frame, less than the
    // work area the model assumed; the model keeps its normal bounds apart for the restore.
    const bool maximized = form.WindowState() == wsMaximized && state == Qt::WindowMaximized;
    if (!normal && !maximized)
        return;
    form.SetBounds(inner.left(), inner.top(), inner.width(), inner.height());
    // Only the framed window shows whether its title bar is in reach.
    if (normal && framedNow)
        form.FitIntoWorkArea();
}

void TQtFormPeer::ApplyWindowState(Qt::WindowStates state)
{
    pendingState_.reset();
    if ((Widget()->windowState() & ~Qt::WindowStates(Qt::WindowActive)) != state)
        Widget()->setWindowState(state);
}

void TQtFormPeer::TakeWindowState()
{
    if (pendingState_)
        return;
    auto& form = ModelOf<TCustomForm>(*this);
    const Qt::WindowStates state = Widget()->windowState();
    TWindowState model = wsNormal;
    if (state & Qt::WindowMinimized)
        model = wsMinimized;
    else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        model = wsMaximized;
    if (model != form.WindowState())
        form.SetWindowState(model);
}

void TQtFormPeer::ApplyVisible()
{
    const auto& form = ModelOf<TCustomForm>(*this);
    // A modal form is mapped once, already modal: a map, unmap and map in a row can end with
    // the window manager leaving the window withdrawn while the modal loop waits for it.
    if (form.Visible() && form.Modal() && !Widget()->isVisible())
        Widget()->setWindowModality(Qt::ApplicationModal);
    Widget()->setVisible(form.Visible());
}

void TQtFormPeer::ApplyColor()
{
    ApplyBackground(false);
    Widget()->setAutoFillBackground(true);
}

void TQtFormPeer::SyncState()
{
    auto& form = ModelOf<TCustomForm>(*this);
    Widget()->setWindowTitle(ToQString(form.Caption()));
    Qt::WindowFlags flags = Qt::Window;
    switch (form.BorderStyle())
    {
    case bsNone:
        flags |= Qt::FramelessWindowHint;
        break;
    case bsDialog:
        flags = Qt::Dialog;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        flags = Qt::Tool;
        break;
    default:
        break;
    }
    if (flags != appliedFlags_)
    {
        // Setting flags hides a window: show it again if the model has it visible.
        appliedFlags_ = flags;
        Widget()->setWindowFlags(flags);
        Widget()->setVisible(form.Visible());
    }
    Qt::WindowStates state = Qt::WindowNoState;
    if (form.WindowState() == wsMaximized)
        state = Qt::WindowMaximized;
    else if (form.WindowState() == wsMinimized)
        state = Qt::WindowMinimized;
    // Maximized or minimized before it is mapped, a window may be mapped normal and report
    // that back; it takes its state once shown.
    if (state != Qt::WindowNoState && !Widget()->isVisible())
        pendingState_ = state;
    else
        ApplyWindowState(state);
    SyncMenu();
}

void TQtFormPeer::SyncMenu()
{
    auto& form = ModelOf<TCustomForm>(*this);
    if (form.Menu() && !menuBar_)
    {
        menuBar_ = new QMenuBar(Widget());
        layout_->setMenuBar(menuBar_);
        EnsureMenuPeer(form.Menu())->SetMenuBar(menuBar_);
    }
    else if (!form.Menu() && menuBar_)
    {
        layout_->setMenuBar(nullptr);
        delete menuBar_;
        menuBar_ = nullptr;
    }
    // The menu bar lies outside the client area, like the platform's window menu.
    const int top = menuBar_ ? menuBar_->sizeHint().height() : 0;
    if (form.Height() - form.ClientHeight() != top)
        form.SetFrameInsets(TRect(0, top, 0, 0));
}

bool TQtFormPeer::HandleEvent(QObject* watched, QEvent* event)
{
    if (watched == Widget())
    {
        auto& form = ModelOf<TCustomForm>(*this);
        switch (event->type())
        {
        case QEvent::Close:
            // The model decides (OnCloseQuery, OnClose) and hides the window itself.
            event->ignore();
            form.Close();
            return true;
        case QEvent::Resize:
        case QEvent::Move:
        // A window manager that frames the window where it was asked to sends no move; the
        // frame is known by the time the framed window is activated.
        case QEvent::WindowActivate:
            TakeGeometry();
            return false;
        // A window shown just before a modal one is not activated while that one is up; it is
        // framed by the time it is painted.
        case QEvent::Paint:
            if (form.WindowFrame() == TRect())
                TakeGeometry();
            return false;
        case QEvent::Show:
            if (pendingState_)
                QTimer::singleShot(0, Context(),
                                   [this]
                                   {
                                       if (pendingState_)
                                           ApplyWindowState(*pendingState_);
                                   });
            return false;
        case QEvent::WindowStateChange:
            // The window manager's maximize and restore buttons.
            TakeWindowState();
            return false;
        case QEvent::KeyPress:
            // A window whose controls hold no focus gets the keys itself: its default and
            // cancel buttons still answer Return and Escape.
            if (!QApplication::focusWidget())
            {
                auto* key = static_cast<QKeyEvent*>(event);
                WORD vk = VirtualKeyOf(key->key());
                if (vk != 0)
                    form.KeyDown(vk, ShiftStateOf(key->modifiers(), Qt::NoButton));
                return vk == 0;
            }
            break;
        default:
            break;
        }
    }
    return TQtControlPeer::HandleEvent(watched, event);
}

// ---- Containers, panels, group boxes ---------------------------------------------------------

QWidget* TQtContainerPeer::CreateWidget()
{
    return new QWidget;
}

QWidget* TQtPanelPeer::CreateWidget()
{
    auto* frame = new QFrame;
    // The layout holds only the caption; child controls keep the model's bounds.
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(2, 2, 2, 2);
    caption_ = new QLabel;
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(caption_);
    return frame;
}

bool TQtPanelPeer::HandleEvent(QObject* watched, QEvent* event)
{
    const bool consumed = TQtControlPeer::HandleEvent(watched, event);
    // A release over a child widget reaches the panel too when the child leaves it; that is
    // the child's click.
    if (event->type() == QEvent::MouseButtonRelease &&
        !Widget()->childAt(
            Widget()->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint())))
        ClickOnLeftRelease(event);
    return consumed;
}

void TQtPanelPeer::SyncState()
{
    auto* frame = static_cast<QFrame*>(Widget());
    const auto& panel = ModelOf<TCustomPanel>(*this);
    caption_->setText(ToQString(panel.Caption()));
    caption_->setAlignment(ToQtAlignment(panel.Alignment()) | Qt::AlignVCenter);
    caption_->lower();
    const TBevelCut outer = panel.BevelOuter();
    if (panel.BorderStyle() == bsSingle)
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    else if (outer == bvRaised)
        frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    else if (outer == bvLowered)
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    else
        frame->setFrameStyle(QFrame::NoFrame);
}

QWidget* TQtGroupBoxPeer::CreateWidget()
{
    return new QGroupBox;
}

void TQtGroupBoxPeer::SyncState()
{
    static_cast<QGroupBox*>(Widget())->setTitle(ToQString(Control()->Caption()));
}

QWidget* TQtRadioGroupPeer::CreateWidget()
{
    return new QGroupBox;
}

void TQtRadioGroupPeer::SyncState()
{
    auto* box = static_cast<QGroupBox*>(Widget());
    const auto& group = ModelOf<TCustomRadioGroup>(*this);
    box->setTitle(ToQString(group.Caption()));
    const int count = group.Items()->Count();
    while (static_cast<int>(buttons_.size()) > count)
    {
        delete buttons_.back();
        buttons_.pop_back();
    }
    while (static_cast<int>(buttons_.size()) < count)
    {
        auto* button = new QRadioButton(box);
        button->setAutoExclusive(false);
        const int index = static_cast<int>(buttons_.size());
        QObject::connect(button, &QRadioButton::clicked, Context(),
                         GuardedInput(
                             [this, index]
                             {
                                 ModelOf<TCustomRadioGroup>(*this).SetItemIndex(index);
                                 PropertyChanged(L"ItemIndex");
                             }));
        button->show();
        buttons_.push_back(button);
    }
    for (int i = 0; i < count; ++i)
    {
        TPeerSync sync(buttons_[i]);
        buttons_[i]->setText(ToQString(group.Items()->Strings(i)));
        buttons_[i]->setChecked(i == group.ItemIndex());
        buttons_[i]->setEnabled(group.Enabled());
    }
    PlaceButtons();
}

void TQtRadioGroupPeer::PlaceButtons()
{
    // The platform's arrangement: column-major, rows of equal height under the caption.
    const auto& group = ModelOf<TCustomRadioGroup>(*this);
    const int count = static_cast<int>(buttons_.size());
    if (count == 0)
        return;
    const int columns = std::max(1, group.Columns());
    const int rows = (count + columns - 1) / columns;
    const int top = 18;
    const int width = std::max(1, (group.Width() - 16) / columns);
    const int height = std::max(1, (group.Height() - top - 4) / rows);
    for (int i = 0; i < count; ++i)
        buttons_[i]->setGeometry(8 + (i / rows) * width, top + (i % rows) * height, width, height);
}

// ---- Scroll box ------------------------------------------------------------------------------

QWidget* TQtScrollBoxPeer::CreateWidget()
{
    auto* area = new QScrollArea;
    content_ = new QWidget;
    area->setWidget(content_);
    area->setWidgetResizable(false);
    WatchInput(content_);
    return area;
}

void TQtScrollBoxPeer::SyncState()
{
    auto* area = static_cast<QScrollArea*>(Widget());
    area->setFrameStyle(ModelOf<TScrollBox>(*this).BorderStyle() == bsNone
                            ? QFrame::NoFrame
                            : (QFrame::StyledPanel | QFrame::Sunken));
    FitContent();
}

void TQtScrollBoxPeer::ConnectInput()
{
    auto* area = static_cast<QScrollArea*>(Widget());
    const auto report = [this](TControlScrollBar* bar)
    {
        return GuardedInput(
            [this, bar](int value)
            {
                if (!Syncing() && !fitting_)
                    bar->SetPosition(value);
            });
    };
    auto& box = ModelOf<TScrollBox>(*this);
    QObject::connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, Context(),
                     report(box.HorzScrollBar()));
    QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, Context(),
                     report(box.VertScrollBar()));
}

void TQtScrollBoxPeer::FitContent()
{
    if (fitting_)
        return;
    fitting_ = true;
    auto* area = static_cast<QScrollArea*>(Widget());
    auto& box = ModelOf<TScrollBox>(*this);
    // New insets realign aligned children, which may show or hide a scroll bar again; a few
    // rounds settle it.
    for (int round = 0; round < 3; ++round)
    {
        QSize size = area->viewport()->size();
        for (int i = 0; i < box.ControlCount(); ++i)
        {
            const TControl* child = box.Controls(i);
            size = size.expandedTo(
                QSize(child->Left() + child->Width(), child->Top() + child->Height()));
        }
        content_->resize(size);
        const QRect view = area->viewport()->geometry();
        const TRect insets(view.left(), view.top(), area->width() - view.right() - 1,
                           area->height() - view.bottom() - 1);
        if (insets == box.ViewInsets())
            break;
        box.SetViewInsets(insets);
    }
    // Watched for their later size changes (installing the filter again does not add it twice).
    for (QWidget* child : content_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        WatchInput(child);
    area->horizontalScrollBar()->setValue(box.HorzScrollBar()->Position());
    area->verticalScrollBar()->setValue(box.VertScrollBar()->Position());
    fitting_ = false;
}

bool TQtScrollBoxPeer::HandleEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A child that changes its size later (a picture loaded after the box was shown) changes
    // the scrolled area too; its own peer handles everything else it receives.
    if (watched != Widget() && watched != content_)
    {
        if (type == QEvent::Resize || type == QEvent::Move)
            QTimer::singleShot(0, Context(), [this] { FitContent(); });
        return false;
    }
    if ((watched == Widget() && (type == QEvent::Resize || type == QEvent::Show)) ||
        (watched == content_ && type == QEvent::ChildAdded))
        QTimer::singleShot(0, Context(), [this] { FitContent(); });
    return TQtControlPeer::HandleEvent(watched, event);
}

// ---- Bevel and splitter ----------------------------------------------------------------------

QWidget* TQtBevelPeer::CreateWidget()
{
    auto* frame = new QFrame;
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    return frame;
}

void TQtBevelPeer::SyncState()
{
    auto* frame = static_cast<QFrame*>(Widget());
    const auto& bevel = ModelOf<TBevel>(*this);
    const int shadow = bevel.Style() == bsRaised ? QFrame::Raised : QFrame::Sunken;
    switch (bevel.Shape())
    {
    case bsTopLine:
    case bsBottomLine:
        frame->setFrameStyle(QFrame::HLine | shadow);
        break;
    case bsLeftLine:
    case bsRightLine:
        frame->setFrameStyle(QFrame::VLine | shadow);
        break;
    case bsSpacer:
        frame->setFrameStyle(QFrame::NoFrame);
        break;
    default:
        frame->setFrameStyle(QFrame::Panel | shadow);
        break;
    }
}

QWidget* TQtSplitterPeer::CreateWidget()
{
    return new QWidget;
}

bool TQtSplitterPeer::Vertical() const
{
    const TAlign align = Control()->Align();
    return align == alLeft || align == alRight || align == alNone;
}

void TQtSplitterPeer::SyncState()
{
    Widget()->setCursor(Vertical() ? Qt::SplitHCursor : Qt::SplitVCursor);
}

bool TQtSplitterPeer::HandleEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
        type == QEvent::MouseButtonRelease)
    {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        const int at = Vertical() ? global.x() : global.y();
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
        {
            dragging_ = true;
            last_ = at;
        }
        else if (type == QEvent::MouseButtonRelease)
            dragging_ = false;
        else if (dragging_ && at != last_)
        {
            auto& splitter = ModelOf<TSplitter>(*this);
            const int before = Vertical() ? splitter.Left() : splitter.Top();
            splitter.DragBy(at - last_);
            // Follow the splitter as far as it really moved (limits may have stopped it).
            last_ += (Vertical() ? splitter.Left() : splitter.Top()) - before;
        }
    }
    return TQtControlPeer::HandleEvent(watched, event);
}

// ---- Page control and tab sheets -------------------------------------------------------------

QWidget* TQtPageControlPeer::CreateWidget()
{
    return new QTabWidget;
}

void TQtPageControlPeer::ConnectInput()
{
    auto* tabs = static_cast<QTabWidget*>(Widget());
    QObject::connect(tabs, &QTabWidget::currentChanged, Context(),
                     GuardedInput(
                         [this, tabs](int index)
                         {
                             auto& pages = ModelOf<TPageControl>(*this);
                             TTabSheet* page = PageOf(tabs->widget(index));
                             if (!page)
                                 return;
                             pages.SelectPage(page);
                             // OnChanging may have refused: show the model's page again.
                             PropertyChanged(L"ActivePage");
                         }));
}

TTabSheet* TQtPageControlPeer::PageOf(const QWidget* sheet)
{
    auto& pages = ModelOf<TPageControl>(*this);
    for (int i = 0; sheet && i < pages.PageCount(); ++i)
        if (WidgetOf(pages.Pages(i)) == sheet)
            return pages.Pages(i);
    return nullptr;
}

void TQtPageControlPeer::PlaceSheet(TQtControlPeer* sheet)
{
    TPeerSync sync(Widget());
    // The sheet being attached has no peer link yet, so its widget is handed over.
    SyncTabs(static_cast<const TTabSheet*>(sheet->Control()), sheet->Widget());
}

void TQtPageControlPeer::SyncState()
{
    SyncTabs(nullptr, nullptr);
    TakePageInsetsLater();
}

void TQtPageControlPeer::ApplyBounds()
{
    TQtControlPeer::ApplyBounds();
    TakePageInsetsLater();
}

// Only pages whose tabs are visible are tabs of the widget, in the model's page order: a tab
// bar whose last tab is hidden scrolls as if that tab ended it, and the tabs to the right of the
// current one could not be reached when they do not fit.
void TQtPageControlPeer::SyncTabs(const TTabSheet* attached, QWidget* attachedSheet)
{
    auto* tabs = static_cast<QTabWidget*>(Widget());
    const auto& pages = ModelOf<TPageControl>(*this);
    int position = 0;
    for (int i = 0; i < pages.PageCount(); ++i)
    {
        const TTabSheet* page = pages.Pages(i);
        QWidget* sheet = page == attached ? attachedSheet : WidgetOf(page);
        if (!sheet)
            continue;
        const int at = tabs->indexOf(sheet);
        if (!page->TabVisible())
        {
            if (at >= 0)
                tabs->removeTab(at);
            // Kept inside the page control, where it stays hidden.
            if (sheet->parentWidget() != tabs)
                sheet->setParent(tabs);
            sheet->hide();
            continue;
        }
        if (at != position)
        {
            if (at >= 0)
                tabs->removeTab(at);
            tabs->insertTab(position, sheet, QString());
        }
        tabs->setTabText(position, ToQString(page->Caption()));
        ++position;
    }
    if (QWidget* active = WidgetOf(pages.ActivePage()); active && tabs->indexOf(active) >= 0)
        tabs->setCurrentWidget(active);
}

bool TQtPageControlPeer::HandleEvent(QObject* watched, QEvent* event)
{
    if (watched == Widget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        TakePageInsetsLater();
    return TQtControlPeer::HandleEvent(watched, event);
}

// The tab widget lays out its pages after the event or the change that moves them.
void TQtPageControlPeer::TakePageInsetsLater()
{
    QTimer::singleShot(0, Context(), [this] { TakePageInsets(); });
}

void TQtPageControlPeer::TakePageInsets()
{
    auto* tabs = static_cast<QTabWidget*>(Widget());
    const QWidget* sheet = tabs->currentWidget();
    // A hidden tab widget has not laid out its pages; its showing takes the insets.
    if (!sheet || !tabs->isVisible())
        return;
    const QRect area(sheet->mapTo(tabs, QPoint(0, 0)), sheet->size());
    ModelOf<TPageControl>(*this).SetPageInsets(TRect(area.left(), area.top(),
                                                     tabs->width() - area.right() - 1,
                                                     tabs->height() - area.bottom() - 1));
}

QWidget* TQtTabSheetPeer::CreateWidget()
{
    return new QWidget;
}

void TQtTabSheetPeer::ApplyParent()
{
    if (auto* pages = dynamic_cast<TQtPageControlPeer*>(Of(Control()->Parent())))
        pages->PlaceSheet(this);
    else
        TQtControlPeer::ApplyParent();
}

void TQtTabSheetPeer::SyncState()
{
    if (TQtControlPeer* pages = Of(Control()->Parent()))
        pages->PropertyChanged(L"Pages");
}
