#pragma once
// Reads a workbook with another reader than ours (openpyxl under python3), so a test sees what
// other programs see. Each cell with a value becomes a line "sheet!A1 type repr", e.g.
// "Tabelle1!B2 float 0.30000000000000004"; sheets are listed in order as "sheet <name>".

#include "platform/core/String.h"
#include "tests/testing/ChildProcess.h"
#include "tests/testing/PythonModule.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The first python3 that has openpyxl.
inline const std::string& IndependentReaderPython()
{
    return PythonWithModule("openpyxl");
}

inline bool IndependentReaderAvailable()
{
    return !IndependentReaderPython().empty();
}

// The lines of every sheet; empty when the reader failed. The path must not hold a quote; the
// script is left beside the workbook.
inline std::vector<std::string> ReadWithIndependentReader(const String& fileName)
{
    static const char* const script = "import sys, openpyxl\n"
                                      "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                      "for ws in wb.worksheets:\n"
                                      "    print('sheet', ws.title)\n"
                                      "    for row in ws.iter_rows():\n"
                                      "        for c in row:\n"
                                      "            if c.value is not None:\n"
                                      "                print(f'{ws.title}!{c.coordinate} "
                                      "{type(c.value).__name__} {c.value!r}')\n";
    const std::string workbook = ToUtf8(fileName);
    const std::string scriptFile = workbook + ".py";
    std::ofstream(scriptFile) << script;
    const std::string command =
        IndependentReaderPython() + " '" + scriptFile + "' '" + workbook + "' 2>/dev/null";
    std::vector<std::string> lines;
    const TCommandRun run = RunShellCommand(command);
    if (!run.exitedWell)
        return lines;
    std::istringstream output(run.output);
    for (std::string line; std::getline(output, line);)
        lines.push_back(line);
    return lines;
}
