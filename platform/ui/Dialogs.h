#pragma once
// The common dialogs: open, save, save picture and colour. Execute shows them through the
// dialog service and returns true on OK with FileName (or Color) filled in.

#include "platform/core/Types.h"
#include "platform/ui/Component.h"

#include <memory>

class TStrings;
class TStringList;

class TCommonDialog : public TComponent
{
    VX_CLASS(TCommonDialog, TComponent)

public:
    using TComponent::TComponent;
    virtual bool Execute() = 0;
    const String& Title() const { return title_; }
    void SetTitle(const String& value) { title_ = value; }

private:
    String title_;
};

using TOpenOptions = unsigned;
constexpr TOpenOptions ofReadOnly = 1u << 0;
constexpr TOpenOptions ofOverwritePrompt = 1u << 1;
constexpr TOpenOptions ofHideReadOnly = 1u << 2;
constexpr TOpenOptions ofNoChangeDir = 1u << 3;
constexpr TOpenOptions ofShowHelp = 1u << 4;
constexpr TOpenOptions ofNoValidate = 1u << 5;
constexpr TOpenOptions ofAllowMultiSelect = 1u << 6;
constexpr TOpenOptions ofExtensionDifferent = 1u << 7;
constexpr TOpenOptions ofPathMustExist = 1u << 8;
constexpr TOpenOptions ofFileMustExist = 1u << 9;
constexpr TOpenOptions ofCreatePrompt = 1u << 10;
constexpr TOpenOptions ofEnableSizing = 1u << 11;

// One entry of a filter text "Text files|*.txt|Excel files|*.xls".
struct TFilterEntry
{
    String Description;
    String Patterns; // "*.txt;*.text"
};
// The entries of a filter text; a trailing description without patterns is dropped.
std::vector<TFilterEntry> ParseFilter(const String& filter);
// The extension (without the dot) that entry filterIndex (1-based) names with its first
// pattern ("*.txt" -> "txt", "*.tar.gz" -> "tar.gz"); empty for a wildcard ("*.*", "*.tx?"),
// a pattern without "*." and an index outside the filter.
String FilterExtension(const String& filter, int filterIndex);

class TOpenDialog : public TCommonDialog
{
    VX_CLASS(TOpenDialog, TCommonDialog)
    VX_PROPERTIES()

public:
    explicit TOpenDialog(TComponent* AOwner);
    ~TOpenDialog() override;
    const String& FileName() const { return fileName_; }
    void SetFileName(const String& value) { fileName_ = value; }
    const String& Filter() const { return filter_; }
    void SetFilter(const String& value) { filter_ = value; }
    // 1-based, as on the platform.
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int value) { filterIndex_ = value; }
    const String& InitialDir() const { return initialDir_; }
    void SetInitialDir(const String& value) { initialDir_ = value; }
    // Appended (with a dot) to a chosen name that has no extension; a save dialog prefers the
    // extension of the chosen filter entry (see AddedExtension).
    const String& DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const String& value) { defaultExt_ = value; }
    TOpenOptions Options() const { return options_; }
    void SetOptions(TOpenOptions value) { options_ = value; }
    // The chosen names (one unless ofAllowMultiSelect).
    TStrings* Files() const;
    bool Execute() override;
    // The extension (without the dot) that a name chosen with filter entry filterIndex gets
    // when it has none; empty when none is added.
    virtual String AddedExtension(int filterIndex) const;

protected:
    // Completes a chosen name: the default extension, Files.
    void Accept();

private:
    String fileName_;
    String filter_;
    int filterIndex_ = 1;
    String initialDir_;
    String defaultExt_;
    TOpenOptions options_ = ofHideReadOnly | ofEnableSizing;
    std::unique_ptr<TStringList> files_;
};

class TSaveDialog : public TOpenDialog
{
    VX_CLASS(TSaveDialog, TOpenDialog)

public:
    using TOpenDialog::TOpenDialog;
    bool Execute() override;
    // The chosen filter entry's own extension, else DefaultExt: a name typed without an
    // extension gets the kind of file the user chose.
    String AddedExtension(int filterIndex) const override;
};

class TSavePictureDialog : public TSaveDialog
{
    VX_CLASS(TSavePictureDialog, TSaveDialog)

public:
    using TSaveDialog::TSaveDialog;
};

class TOpenPictureDialog : public TOpenDialog
{
    VX_CLASS(TOpenPictureDialog, TOpenDialog)

public:
    using TOpenDialog::TOpenDialog;
};

using TColorDialogOptions = unsigned;
constexpr TColorDialogOptions cdFullOpen = 1;
constexpr TColorDialogOptions cdPreventFullOpen = 2;
constexpr TColorDialogOptions cdAnyColor = 16;

class TColorDialog : public TCommonDialog
{
    VX_CLASS(TColorDialog, TCommonDialog)
    VX_PROPERTIES()

public:
    explicit TColorDialog(TComponent* AOwner);
    ~TColorDialog() override;
    TColor Color() const { return color_; }
    void SetColor(TColor value) { color_ = value; }
    TColorDialogOptions Options() const { return options_; }
    void SetOptions(TColorDialogOptions value) { options_ = value; }
    TStrings* CustomColors() const;
    bool Execute() override;

private:
    TColor color_ = clBlack;
    TColorDialogOptions options_ = 0;
    std::unique_ptr<TStringList> customColors_;
};
