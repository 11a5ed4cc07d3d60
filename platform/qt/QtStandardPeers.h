#pragma once
// Peers of the standard controls: labels and static texts, edits (plain, labelled, masked),
// memos, buttons (push, glyph, speed), check boxes, radio buttons, combo boxes (also colour
// and drive boxes), list boxes, check-list boxes and scroll bars.

#include "platform/qt/QtControlPeer.h"

#include <QStringList>

class TStrings;

// The texts of a string list.
QStringList ToQStringList(const TStrings& strings);
// Qt alignment of the platform's horizontal alignment.
Qt::Alignment ToQtAlignment(TAlignment alignment);

class TQtLabelPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void SyncState() override;
    void ApplyBounds() override;
    void ApplyColor() override;
};

class TQtStaticTextPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void SyncState() override;
    void ApplyColor() override;
};

class TQtEditPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;
    // A selection made in code shows at once; the user's own caret is left alone otherwise.
    void PropertyChanged(const String& name) override;

protected:
    QWidget* CreateWidget() override;
    void ConnectInput() override;
    void SyncState() override;
    void ApplyColor() override { ApplyBackground(true); }

private:
    void ApplySelection();
};

class TQtMemoPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void ConnectInput() override;
    void SyncState() override;
    void ApplyColor() override { ApplyBackground(true); }
};

class TQtButtonPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void ConnectInput() override;
    void SyncState() override;
};

class TQtSpeedButtonPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void ConnectInput() override;
    void SyncState() override;
};

class TQtCheckBoxPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void ConnectInput() override;
    void SyncState() override;
};

class TQtRadioButtonPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void ConnectInput() override;
    void SyncState() override;
};

class TQtComboPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void ConnectInput() override;
    void SyncState() override;

private:
    void ConnectLineEdit();
};

class TQtListBoxPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void ConnectInput() override;
    void SyncState() override;
    void ApplyColor() override { ApplyBackground(true); }
};

class TQtScrollBarPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void ConnectInput() override;
    void SyncState() override;
};
