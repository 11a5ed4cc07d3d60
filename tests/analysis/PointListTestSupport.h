#pragma once
// What the contour and shape tests share: point lists as (x, y) pairs, and a fixture that
// records message boxes and fails a test in which an operation reported a bad list index.

#include "analysis/ContourPoints.h"
#include "platform/core/Services.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

using TPointList = std::vector<std::pair<int, int>>;

inline TPointList Points(const TContourPoints& list)
{
    TPointList points;
    for (int i = 0; i < list.Count; ++i)
        points.emplace_back(list.X.Items[static_cast<size_t>(i)],
                            list.Y.Items[static_cast<size_t>(i)]);
    return points;
}

inline void SetPoints(TContourPoints& list, const TPointList& points)
{
    list.Resize(0, 0);
    for (const auto& [x, y] : points)
        list.Append(x, y);
}

class TRecordedMessagesTest : public testing::Test
{
protected:
    void TearDown() override
    {
        EXPECT_TRUE(Boxes.Shown().empty()) << "an operation reported a bad list index";
    }

    TInstalledScriptedMessageBoxes Boxes;
};
