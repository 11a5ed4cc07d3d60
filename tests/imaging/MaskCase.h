#pragma once
// A row of a TEST_P table over a mask drawn as text (MaskText.h): the case name, the rows, the
// connectivity (0 four, else eight neighbours) and what the case expects of them.

#include "MaskText.h"

template <class TExpected> struct TMaskCase
{
    const char* Name = nullptr;
    TMaskRows Rows;
    int Connectivity = 0;
    TExpected Expected{};
};
