// Reads the input as an options file into the options form, the way the program loads one, and
// runs the option checks over what it read. Whatever was read must survive a write and read
// back: the options written after reading their own file are the same bytes.
#include "options/FormOptions.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "support/Language.h"
#include "tests/fuzz/FuzzFile.h"

#include <cstdlib>

namespace
{
struct TForms
{
    TForms()
    {
        Application = new TApplication(nullptr);
        FormLanguage = new TFormLanguage(Application);
        FormOptions = new TFormOptions(Application);
        // Started as the program starts it (its tag, colours and working file), but without
        // defaults: every option comes from the inputs.
        FormOptions->InitOptions(FuzzFileName("no-defaults.ini"));
    }
    TInstalledScriptedMessageBoxes Boxes;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TForms forms;
    forms.Boxes.Clear();
    if (!FormOptions->LoadOptionsFromFile(WriteFuzzFile("options.ini", data, size)))
        return 0;
    FormOptions->CheckOptionInputs(false);

    // Written afresh: the writer updates an existing file and would keep the last input's keys.
    const String first = FuzzFileName("first.ini");
    const String second = FuzzFileName("second.ini");
    DeleteFile(first);
    DeleteFile(second);
    if (!FormOptions->WriteOptionsFile(first))
        std::abort();
    FormOptions->ReadOptionsFile(first);
    if (!FormOptions->WriteOptionsFile(second) || ReadWholeFile(first) != ReadWholeFile(second))
        std::abort();
    return 0;
}
