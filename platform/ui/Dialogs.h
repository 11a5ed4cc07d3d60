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

// The kinds of file a filter offers, for a message: each entry's description, followed by its
// patterns in brackets unless it names them already ("Text files (*.txt), Excel files (*.xlsx)",
// "JPEG-Grafikdatei (*.jpg), Bitmaps (*.bmp)").
String FilterFileTypes(const String& filter);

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
    // The folder the dialog opens in: where a dialog of its Name was last confirmed (see
    // SetDialogFoldersFile), else InitialDir, else the home folder. A relative InitialDir (the
    // "." of the result dialogs) is taken from the home folder: the program has no working
    // folder of its own, and one started from a source tree would save into it.
    String StartFolder() const;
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
    // Completes a chosen name: the default extension (not for a name ending in "/", which
    // names no file), Files; remembers the folder.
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

// Where each file dialog was last confirmed, by the dialog's Name (unnamed ones are not
// remembered). With a file set, the folders are kept in its section "FileDialogs", one key per
// dialog, and so hold across starts; without one, for this run only. Setting the file forgets
// what the run remembered.
void SetDialogFoldersFile(const String& iniFile);
// The folder last confirmed in the dialog of that name, with a trailing "/"; empty when none.
String LastDialogFolder(const String& dialogName);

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
