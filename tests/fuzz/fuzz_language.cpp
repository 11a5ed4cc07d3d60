// Reads the input as a language file and translates the message form and a form with every
// kind of control the file knows; then formats every message caption it set, so a translated
// caption's placeholders meet the message formatter.
#include "platform/core/Services.h"
#include "platform/ui/ExtControls.h"
#include "support/Language.h"
#include "tests/fuzz/FuzzFile.h"
#include "tests/support/TestFormBuilder.h"

namespace
{
// Named like the form of the language tests' fixture, which seeds the corpus.
class TLangForm : public TForm
{
public:
    explicit TLangForm(TComponent* owner) : TForm(owner)
    {
        SetName(L"LangForm");
        MakeControl<TLabel>(this, L"Title")->SetCaption(L"Titel");
        MakeControl<TMemo>(this, L"MemoBoth")->Lines()->SetCommaText(L"a,b,c");
        MakeControl<TCheckListBox>(this, L"Checks")->Items()->SetCommaText(L"c0,c1,c2");
        MakeControl<TRadioGroup>(this, L"Group")->Items()->SetCommaText(L"r0,r1");
        MakeControl<TComboBox>(this, L"Combo")->Items()->SetCommaText(L"o0,o1");
        MakeControl<TLabeledEdit>(this, L"EditKept")->EditLabel()->SetCaption(L"Bleibt");
        MakeControl<TValueListEditor>(this, L"Names")->SetValues(L"Size", L"Größe");
    }
};

struct TForms
{
    TForms()
    {
        Application = new TApplication(nullptr);
        FormLanguage = new TFormLanguage(Application);
        Form = new TLangForm(Application);
    }
    TInstalledScriptedMessageBoxes Boxes;
    TLangForm* Form = nullptr;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TForms forms;
    const String file = WriteFuzzFile("VxLang.ini", data, size);
    FormLanguage->ApplyLanguageFileToForm(file, FormLanguage);
    FormLanguage->ApplyLanguageFileToForm(file, forms.Form);

    TMessageArgs args;
    args.fill(L"%s");
    for (int i = 0; i < FormLanguage->ComponentCount(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(FormLanguage->Components(i)))
        {
            FormatLanguageText(label->Caption(), args);
            JoinMiscText(label->Caption());
        }
    return 0;
}
