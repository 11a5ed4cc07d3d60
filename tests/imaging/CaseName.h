#pragma once
// Names the cases of a TEST_P table by their Name field.

#include <gtest/gtest.h>
#include <string>

struct TCaseName
{
    template <class Case> std::string operator()(const testing::TestParamInfo<Case>& c) const
    {
        return c.param.Name;
    }
};
