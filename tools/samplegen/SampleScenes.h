#pragma once
// The four sample pictures of the picture chooser, drawn like photographs: objects with
// shading and anti-aliased edges, textured backgrounds, uneven lighting and sensor noise.
// Each scene is fixed by its seed, so every run draws the same pixels.

#include "tools/samplegen/SampleImage.h"

#include <string>
#include <vector>

struct TSampleScene
{
    std::string Name;
    std::string Description;
    TSampleImage Image;
};

// Oat grains on dark cloth, 1024 x 768; a few chaff specks below the size limit are not objects.
TSampleScene MakeOats();
// Millet seeds in touching clusters, 1024 x 768.
TSampleScene MakeMillet();
// Bacterial colonies on agar in a dish, 1024 x 774.
TSampleScene MakeColonies();
// The cells of a foam between dark walls, 1023 x 768.
TSampleScene MakeFoam();
