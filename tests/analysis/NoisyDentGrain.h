#pragma once
// A grain of a drawn picture whose lower edge has one pixel at the level (148) in its working
// data: the mask thresholded above that level, and the values, row by row. Without the values,
// the separation cuts the grain at that dent.

#include <cstdint>
#include <string>
#include <vector>

constexpr int NoisyDentGrainLevel = 148;

inline const std::vector<std::string> NoisyDentGrainRows = {
    "................", "....####........", "..############..", ".##############.",
    "..#############.", "...###########..", "........#.##....", "................",
};

inline const std::vector<std::vector<uint8_t>> NoisyDentGrainValues = {
    {132, 133, 132, 133, 133, 134, 139, 139, 138, 138, 133, 134, 130, 129, 129, 127},
    {133, 139, 142, 148, 151, 151, 151, 150, 146, 143, 141, 142, 139, 134, 129, 129},
    {136, 148, 153, 162, 164, 167, 167, 166, 165, 165, 163, 159, 157, 150, 139, 131},
    {137, 151, 160, 163, 164, 167, 167, 167, 167, 168, 169, 166, 165, 161, 150, 139},
    {137, 145, 155, 163, 164, 164, 165, 165, 167, 168, 169, 165, 165, 162, 150, 143},
    {130, 137, 143, 155, 157, 160, 157, 164, 159, 159, 159, 159, 160, 150, 146, 139},
    {128, 133, 136, 137, 141, 141, 141, 148, 150, 148, 152, 149, 146, 144, 140, 130},
    {128, 129, 129, 130, 134, 134, 133, 133, 139, 139, 135, 133, 132, 135, 132, 130},
};
