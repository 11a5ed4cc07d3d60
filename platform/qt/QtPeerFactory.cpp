/*
 * Makes the Qt peer of a control by walking a fixed table of class names and maker functions.
 * CreatePeer tests the entries from top to bottom with InheritsFrom, makes the peer of the first
 * match, attaches it and hands its ownership to the caller. The table is built once, on first use,
 * and only read afterwards.
 */
#include "platform/qt/QtPeerFactory.h"

#include "platform/qt/PlotPeer.h"
#include "platform/qt/QtCommonPeers.h"
#include "platform/qt/QtContainerPeers.h"
#include "platform/qt/QtPicturePeers.h"
#include "platform/qt/QtStandardPeers.h"
#include "platform/qt/ShapeEditorPeer.h"

#include <functional>
#include <utility>

namespace
{
using TMaker = std::function<std::unique_ptr<TQtControlPeer>(TControl*)>;

// The name is stored as a bare pointer, so it must live as long as the table, which string
// literals do.
template <class Peer> std::pair<const wchar_t*, TMaker> Entry(const wchar_t* className)
{
    return {className, [](TControl* c) { return std::make_unique<Peer>(c); }};
}

// Derived classes before their bases: the first class the control inherits from wins.
const std::vector<std::pair<const wchar_t*, TMaker>>& Makers()
{
    // A control that inherits from both TCustomMemo and TCustomEdit gets TQtMemoPeer, because that
    // entry stands first. TWinControl has to stay last: it catches the windowed controls that no
    // earlier entry matched.
    static const std::vector<std::pair<const wchar_t*, TMaker>> makers{
        Entry<TQtFormPeer>(L"TCustomForm"),
        Entry<TQtGridPeer>(L"TCustomGrid"),
        Entry<TQtListBoxPeer>(L"TCustomListBox"),
        Entry<TQtMemoPeer>(L"TCustomMemo"),
        Entry<TQtEditPeer>(L"TCustomEdit"),
        Entry<TQtComboPeer>(L"TCustomCombo"),
        Entry<TQtCheckBoxPeer>(L"TCheckBox"),
        Entry<TQtRadioButtonPeer>(L"TRadioButton"),
        Entry<TQtButtonPeer>(L"TButton"),
        Entry<TQtSpeedButtonPeer>(L"TSpeedButton"),
        Entry<TQtRadioGroupPeer>(L"TCustomRadioGroup"),
        Entry<TQtGroupBoxPeer>(L"TCustomGroupBox"),
        Entry<TQtPanelPeer>(L"TCustomPanel"),
        Entry<TQtScrollBoxPeer>(L"TScrollBox"),
        Entry<TQtSplitterPeer>(L"TSplitter"),
        Entry<TQtBevelPeer>(L"TBevel"),
        Entry<TQtLabelPeer>(L"TCustomLabel"),
        Entry<TQtStaticTextPeer>(L"TStaticText"),
        Entry<TQtImagePeer>(L"TImage"),
        Entry<TQtPaintBoxPeer>(L"TPaintBox"),
        Entry<TQtPageControlPeer>(L"TPageControl"),
        Entry<TQtTabSheetPeer>(L"TTabSheet"),
        Entry<TQtTrackBarPeer>(L"TTrackBar"),
        Entry<TQtProgressBarPeer>(L"TProgressBar"),
        Entry<TQtStatusBarPeer>(L"TStatusBar"),
        Entry<TQtToolBarPeer>(L"TToolBar"),
        Entry<TQtToolButtonPeer>(L"TToolButton"),
        Entry<TQtScrollBarPeer>(L"TScrollBar"),
        Entry<TQtPlotPeer>(L"Tsp_XYPlot"),
        Entry<TQtShapeEditorPeer>(L"TShapeEditor"),
        Entry<TQtContainerPeer>(L"TWinControl"),
    };
    return makers;
}
} // namespace

// The control must not be null. A null result means that no entry matched, so it is an ordinary
// answer.
std::unique_ptr<IControlPeer> TQtPeerFactory::CreatePeer(TControl* control)
{
    for (const auto& [className, make] : Makers())
        if (control->InheritsFrom(className))
        {
            std::unique_ptr<TQtControlPeer> peer = make(control);
            // Attach is called on the finished object, so virtual calls made from it reach the
            // derived peer; from a base constructor they would not.
            peer->Attach();
            return peer;
        }
    // Graphic controls the layer does not know draw nothing of their own.
    return nullptr;
}
