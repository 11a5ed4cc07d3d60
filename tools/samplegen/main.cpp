// samplegen <outdir>: draws the four sample pictures of the picture chooser and writes, per
// picture, "<name>.bmp" (24 bit) and "<name>.txt" with its true objects (count, then one line
// per object: index, centroid column and row, area in pixels). The output is the same on every
// run.

#include "platform/core/Exceptions.h"
#include "platform/core/FileIO.h"
#include "platform/core/String.h"
#include "platform/graphics/Graphics.h"
#include "tools/samplegen/SampleScenes.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
std::string FormatObject(size_t index, const TTrueObject& object)
{
    char line[96];
    std::snprintf(line, sizeof line, "%zu\t%.2f\t%.2f\t%d\n", index, object.X, object.Y,
                  object.Area);
    return line;
}

bool WriteTruth(const std::string& path, const TSampleScene& scene)
{
    const std::vector<TTrueObject> objects = scene.Image.TrueObjects();
    std::ostringstream out;
    out << "# Sample picture \"" << scene.Name << "\", " << scene.Image.Width() << " x "
        << scene.Image.Height() << ": " << scene.Description << ".\n"
        << "# True objects: centroid column and row, area in pixels.\n"
        << "count\t" << objects.size() << "\n"
        << "index\tx\ty\tarea\n";
    for (size_t i = 0; i < objects.size(); ++i)
        out << FormatObject(i + 1, objects[i]);
    return WriteFileAtomic(FromFileName(path), out.str());
}

bool Write(const std::string& folder, const TSampleScene& scene)
{
    const std::string base = folder + "/" + scene.Name;
    scene.Image.ToBitmap()->SaveToFile(FromFileName(base + ".bmp"));
    if (!WriteTruth(base + ".txt", scene))
    {
        std::cerr << "samplegen: cannot write " << base << ".txt\n";
        return false;
    }
    std::cout << scene.Name << ": " << scene.Image.TrueObjects().size() << " objects\n";
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: samplegen <outdir>\n";
        return 2;
    }
    const std::string folder = argv[1];
    try
    {
        bool ok = true;
        for (TSampleScene (*make)() : {MakeOats, MakeMillet, MakeColonies, MakeFoam})
            ok = Write(folder, make()) && ok;
        return ok ? 0 : 1;
    }
    catch (const Exception& e)
    {
        std::cerr << "samplegen: " << ToUtf8(e.Message()) << "\n";
        return 1;
    }
    catch (const std::exception& e) // memory that ran out outside our own guards
    {
        std::cerr << "samplegen: " << e.what() << "\n";
        return 1;
    }
}
