#pragma once
// Splitting a typed region into its connected components, each a new region of the same kind
// (made by CreateNew) that carries the values of its bounding box.
// Algorithm: TQROIL::LabelComponents, then one box copy per label. Cost: O(pixels + sum of boxes).
// Edges: an empty mask gives an empty list. Only mask bytes equal to 1 are labelled.

#include "imaging/QMatrix.h"

#include <cstdint>

// One new region per component in label order, placed at its box (origin plus box corner,
// wrapping like every origin sum); its mask is 1 exactly on the component and its values are
// the box's values, also where the label differs. The caller owns the list.
template <class TRegion>
TQListTemplate<TRegion>* SplitValueComponents(TRegion& region, int connectivity)
{
    int** labels = nullptr;
    int* xMin = nullptr;
    int* xMax = nullptr;
    int* yMin = nullptr;
    int* yMax = nullptr;
    int count = 0;
    region.LabelComponents(labels, xMin, xMax, yMin, yMax, count, connectivity);
    auto* list = new TQListTemplate<TRegion>;
    for (int k = 1; k < count; ++k)
    {
        auto* part = static_cast<TRegion*>(
            region.CreateNew(xMax[k] - xMin[k] + 1, yMax[k] - yMin[k] + 1));
        list->Add(part);
        part->X0 = static_cast<int32_t>(static_cast<uint32_t>(region.X0) +
                                        static_cast<uint32_t>(xMin[k]));
        part->Y0 = static_cast<int32_t>(static_cast<uint32_t>(region.Y0) +
                                        static_cast<uint32_t>(yMin[k]));
        for (int x = 0; x < part->Width; ++x)
            for (int y = 0; y < part->Height; ++y)
            {
                part->Mask[x][y] = labels[xMin[k] + x][yMin[k] + y] == k ? 1 : 0;
                part->Values[x][y] = region.Values[xMin[k] + x][yMin[k] + y];
            }
    }
    ReleaseMatrix(labels);
    delete[] xMin;
    delete[] xMax;
    delete[] yMin;
    delete[] yMax;
    return list;
}
