// Applies a language file to forms and writes language templates from them.
// Algorithm: per form F, read section F; for each component the form owns (not deeper), look up
// its caption and hint keys, then the list keys of the exact classes that carry lists.
// Cost: one in-memory ini file, O(keys) per value-list editor. Edges: keys naming nothing are
// ignored; an item index beyond a control's count is never read, so the count never changes.

#include "platform/core/Folders.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/ExtControls.h"
#include "support/FormState.h"
#include "support/Language.h"

namespace
{

// Read defaults that mean "no value": a check-list item or an edit label holding exactly this
// text is left alone.
const String NoValue = L"fsdef";
const String ValueListReadError = L"Error reading language file";
const String MiscSection = L"Misc";
const String MiscLineBreak = L"*|*";
const String TemplateFileName = L"Custom.ini";
// Row keys longer than this are cut, as the platform's fixed-length copy did.
constexpr size_t MaxRowKeyLength = 9999;

String IndexedKey(const String& key, const wchar_t* list, int index)
{
    return key + list + IntToStr(index) + L"]";
}

TStrings* ListOf(TComponent* component)
{
    if (auto* memo = dynamic_cast<TCustomMemo*>(component))
        return memo->Lines();
    if (auto* checkList = dynamic_cast<TCheckListBox*>(component))
        return checkList->Items();
    if (auto* radioGroup = dynamic_cast<TRadioGroup*>(component))
        return radioGroup->Items();
    if (auto* combo = dynamic_cast<TCustomCombo*>(component))
        return combo->Items();
    return nullptr;
}

void ApplyMemoLines(TStrings& lines, TCustomIniFile& ini, const String& section, const String& key)
{
    if (!ini.ValueExists(section, IndexedKey(key, L".Lines[", 0)))
        return;
    lines.BeginUpdate();
    lines.Clear();
    for (int i = 0; ini.ValueExists(section, IndexedKey(key, L".Lines[", i)); ++i)
        lines.Add(ini.ReadString(section, IndexedKey(key, L".Lines[", i), L""));
    lines.EndUpdate();
}

// Replaces every item whose value differs from readDefault: "fsdef" lets an empty value empty
// a check-list item, "" makes an empty value leave a radio-group or combo item alone.
void ApplyItems(TStrings& items, TCustomIniFile& ini, const String& section, const String& key,
                const String& readDefault)
{
    for (int i = 0; i < items.Count(); ++i)
    {
        const String value = ini.ReadString(section, IndexedKey(key, L".Items[", i), readDefault);
        if (value != readDefault)
            items.SetStrings(i, value);
    }
}

void ApplyValueListRows(TValueListEditor& editor, TCustomIniFile& ini, const String& section,
                        const String& key)
{
    TStringList keys;
    ini.ReadSection(section, keys);
    const String prefix = UpperCase(key + L".");
    for (int i = 0; i < keys.Count(); ++i)
    {
        const String name = keys.Strings(i);
        if (UpperCase(name.substr(0, prefix.size())) != prefix)
            continue;
        const String rowKey = name.substr(prefix.size(), MaxRowKeyLength);
        editor.SetValues(rowKey, ini.ReadString(section, name, ValueListReadError));
    }
}

void ApplyComponent(TFormLanguage& language, TComponent* component, TCustomIniFile& ini,
                    const String& section)
{
    const String key = section + L"." + component->Name();
    const String className = component->ClassName();
    language.SetStrPropertyIfNotEmpty(component, L"Caption",
                                      ini.ReadString(section, key + L".Caption", L""));
    language.SetStrPropertyIfNotEmpty(component, L"Hint",
                                      ini.ReadString(section, key + L".Hint", L""));
    if (className == L"TMemo" || className == L"TCustomMemo")
        ApplyMemoLines(*ListOf(component), ini, section, key);
    if (className == L"TCheckListBox")
        ApplyItems(*ListOf(component), ini, section, key, NoValue);
    if (className == L"TValueListEditor")
        ApplyValueListRows(static_cast<TValueListEditor&>(*component), ini, section, key);
    if (className == L"TRadioGroup" || className == L"TComboBox")
        ApplyItems(*ListOf(component), ini, section, key, L"");
    if (className == L"TLabeledEdit")
    {
        const String caption = ini.ReadString(section, key + L".EditLabel.Caption", NoValue);
        if (caption != NoValue)
            static_cast<TLabeledEdit&>(*component).EditLabel()->SetCaption(caption);
    }
}

// Real language files hold a few KB; a far larger one is no language file.
constexpr int64_t MaxLanguageFileBytes = 4 << 20;

// A language file is usable when it can be read and holds at least one section; anything else
// leaves every text as it is. One that exists but cannot be read (a FIFO, a folder's worth of
// bytes) is refused at once with a message naming it.
std::unique_ptr<TMemIniFile> OpenUsableFile(const String& fileName)
{
    if (!FileExists(fileName))
        return nullptr;
    String fault;
    std::unique_ptr<TMemIniFile> ini = ReadIniFileWithin(fileName, MaxLanguageFileBytes, fault);
    if (!ini)
    {
        ShowMessage(fault);
        return nullptr;
    }
    TStringList sections;
    ini->ReadSections(sections);
    if (sections.Count() == 0)
        return nullptr;
    return ini;
}

void WriteIndexed(TCustomIniFile& ini, const String& section, const String& key,
                  const wchar_t* list, const std::vector<String>& texts)
{
    for (size_t i = 0; i < texts.size(); ++i)
        ini.WriteString(section, IndexedKey(key, list, static_cast<int>(i)), texts[i]);
}

// The texts of a list up to (not including) the first that equals stop.
std::vector<String> TextsBefore(const TStrings& list, const String& stop)
{
    std::vector<String> texts;
    for (int i = 0; i < list.Count() && list.Strings(i) != stop; ++i)
        texts.push_back(list.Strings(i));
    return texts;
}

// The memo's text cut at line feeds, carriage returns dropped; a last piece without a line
// feed after it is not a line.
std::vector<String> CompleteLines(const String& text)
{
    std::vector<String> lines;
    String line;
    for (wchar_t ch : text)
    {
        if (ch == L'\n')
        {
            lines.push_back(line);
            line.clear();
        }
        else if (ch != L'\r')
        {
            line += ch;
        }
    }
    return lines;
}

void WriteFormCaption(TCustomIniFile& ini, TComponent* form)
{
    const String section = form->Name();
    if (HasStrProperty(form, L"Caption") && GetStrProperty(form, L"Caption") != section)
        ini.WriteString(section, section + L".Caption", GetStrProperty(form, L"Caption"));
}

// Caption and hint of one component; false for components that are never written.
bool WriteCaptionAndHint(TCustomIniFile& ini, const String& section, TComponent* component)
{
    const String name = component->Name();
    if (name.compare(0, 3, L"out") == 0)
        return false;
    const String key = section + L"." + name;
    if (HasStrProperty(component, L"Caption"))
    {
        const String caption = GetStrProperty(component, L"Caption");
        if (caption != name && caption != L"-" && !caption.empty())
            ini.WriteString(section, key + L".Caption", caption);
    }
    if (HasStrProperty(component, L"Hint") && !GetStrProperty(component, L"Hint").empty())
        ini.WriteString(section, key + L".Hint", GetStrProperty(component, L"Hint"));
    return true;
}

void WriteTemplateLists(TCustomIniFile& ini, const String& section, TComponent* component)
{
    const String name = component->Name();
    const String key = section + L"." + name;
    const String className = component->ClassName();
    if (className == L"TMemo" || className == L"TCustomMemo")
        WriteIndexed(ini, section, key, L".Lines[",
                     CompleteLines(static_cast<TCustomMemo*>(component)->Lines()->Text()));
    if (className == L"TCheckListBox")
        WriteIndexed(ini, section, key, L".Items[", TextsBefore(*ListOf(component), name));
    if (className == L"TValueListEditor")
    {
        const TStrings& rows = *static_cast<TValueListEditor*>(component)->Strings();
        ini.WriteInteger(section, section + name + L"_Count", rows.Count());
        for (int i = 0; i < rows.Count() && rows.ValueFromIndex(i) != name; ++i)
            ini.WriteString(section, key + L"." + rows.Names(i), rows.ValueFromIndex(i));
    }
    if (className == L"TRadioGroup" || className == L"TComboBox")
        WriteIndexed(ini, section, key, L".Items[", ListOf(component)->ToVector());
    if (className == L"TLabeledEdit")
        ini.WriteString(section, key + L".EditLabel.Caption",
                        static_cast<TLabeledEdit*>(component)->EditLabel()->Caption());
}

} // namespace

String JoinMiscText(const String& value)
{
    std::vector<String> pieces;
    size_t start = 0;
    for (size_t at = value.find(MiscLineBreak); at != String::npos;
         at = value.find(MiscLineBreak, start))
    {
        pieces.push_back(value.substr(start, at - start));
        start = at + MiscLineBreak.size();
    }
    pieces.push_back(value.substr(start));
    String text = pieces.front();
    for (size_t i = 1; i < pieces.size(); ++i)
    {
        const bool last = i + 1 == pieces.size();
        if (!text.empty() || last)
            text += L'\n';
        text += pieces[i];
    }
    return text;
}

bool TFormLanguage::ApplyLanguageFile(const String& fileName)
{
    const std::unique_ptr<TMemIniFile> ini = OpenUsableFile(fileName);
    if (!ini)
        return false;
    for (int i = 0; Application && i < Application->ComponentCount(); ++i)
        ApplyLanguageToForm(Application->Components(i), ini.get());
    return true;
}

bool TFormLanguage::ApplyLanguageFileToForm(const String& fileName, TForm* form)
{
    const std::unique_ptr<TMemIniFile> ini = OpenUsableFile(fileName);
    if (!ini)
        return false;
    ApplyLanguageToForm(form, ini.get());
    return true;
}

void TFormLanguage::ApplyLanguageToForm(TComponent* form, TCustomIniFile* ini)
{
    if (!form || !ini)
        return;
    const String section = form->Name();
    SetStrPropertyIfNotEmpty(form, L"Caption",
                             ini->ReadString(section, section + L".Caption", L""));
    for (int i = 0; i < form->ComponentCount(); ++i)
        ApplyComponent(*this, form->Components(i), *ini, section);
}

void TFormLanguage::SetStrPropertyIfNotEmpty(TComponent* component, const String& property,
                                             const String& value)
{
    const TPropInfo* info = GetPropInfo(component, property);
    if (!value.empty() && info && info->Kind == TTypeKind::tkUString && info->Set)
        SetStrProp(component, property, value);
}

bool TFormLanguage::HasStrProperty(TComponent* component, const String& property)
{
    return ::HasStrProperty(component, property);
}

String TFormLanguage::GetStrProperty(TComponent* component, const String& property)
{
    return ::GetStrProperty(component, property);
}

std::unique_ptr<TMemIniFile> TFormLanguage::OpenLanguageFile(const String& fileName)
{
    String fault;
    return FileExists(fileName) ? ReadIniFileWithin(fileName, MaxLanguageFileBytes, fault)
                                : nullptr;
}

std::unique_ptr<TMemIniFile> TFormLanguage::OpenLanguageFileByIndex(int index)
{
    static const wchar_t* const names[] = {L"English.ini", L"Spanish.ini", L"French.ini",
                                           L"German.ini"};
    const String name = index >= 0 && index < 4 ? String(names[index]) : TemplateFileName;
    return OpenLanguageFile(ProgramFolder() + name);
}

int TFormLanguage::LanguageIndexOfFile(const String& name)
{
    // Kept as the stored settings know it: "German.ini" has no index, "Custom.ini" is 9.
    if (name == L"French.ini")
        return 2;
    if (name == L"English.ini")
        return 0;
    if (name == L"Spanish.ini")
        return 1;
    if (name == L"Custom.ini")
        return 9;
    return -1;
}

String TFormLanguage::LanguageFileOfIndex(int index)
{
    static const wchar_t* const names[] = {L"English.ini", L"Spanish.ini", L"French.ini",
                                           L"Custom.ini"};
    return index >= 0 && index < 4 ? String(names[index]) : String();
}

String TFormLanguage::GetMiscText(const String& text, const String& key)
{
    if (!MiscLanguageFile)
        return text;
    return JoinMiscText(MiscLanguageFile->ReadString(MiscSection, key, L""));
}

// The template and the texts of a form are written whole once, never key by key.
void TFormLanguage::WriteLanguageTemplate()
{
    TMemIniFile ini(ProgramFolder() + TemplateFileName);
    for (int f = 0; Application && f < Application->ComponentCount(); ++f)
    {
        TComponent* form = Application->Components(f);
        WriteFormCaption(ini, form);
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (WriteCaptionAndHint(ini, form->Name(), form->Components(i)))
                WriteTemplateLists(ini, form->Name(), form->Components(i));
    }
    ini.UpdateFile();
}

void TFormLanguage::WriteFormTextsToCustomFile(TForm* form)
{
    TMemIniFile ini(ProgramFolder() + TemplateFileName);
    WriteFormTexts(&ini, form);
    ini.UpdateFile();
}

void TFormLanguage::WriteFormTexts(TCustomIniFile* ini, TComponent* form)
{
    if (!ini || !form)
        return;
    const String section = form->Name();
    WriteFormCaption(*ini, form);
    for (int i = 0; i < form->ComponentCount(); ++i)
    {
        TComponent* component = form->Components(i);
        if (!WriteCaptionAndHint(*ini, section, component))
            continue;
        const String key = section + L"." + component->Name();
        // Kept: only the exact base memo class writes its lines here, unlike the template.
        if (component->ClassName() == L"TCustomMemo")
            WriteIndexed(*ini, section, key, L".Lines[",
                         TextsBefore(*ListOf(component), component->Name()));
        if (component->ClassName() == L"TRadioGroup" || component->ClassName() == L"TComboBox")
            WriteIndexed(*ini, section, key, L".Items[", ListOf(component)->ToVector());
    }
}
