#pragma once
// The options form's controls as the options files and the readers expect them: name (the file
// key), class, design value and enabled state. Shared by the headless and the peer tests.

#include "platform/ui/Component.h"

#include <vector>

struct TExpectedControl
{
    String Name;
    String ClassName;
    // As DesignValue writes it: caption or text, check state, items and selection, hint.
    String Value;
    bool Enabled = true;
};

const std::vector<TExpectedControl>& ExpectedOptionControls();

// A component's design state in one line: "Caption [x]" for a check box or radio button,
// "items #index" for lists ("|" between items), the text of an edit ("Label: text" for a
// labelled edit), the colour of a colour box in hex, otherwise the caption; " ? hint" follows
// when there is a hint.
String DesignValue(const TComponent* component);
