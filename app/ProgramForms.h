#pragma once
// The program's forms in their fixed creation order (the first is the main form), and their
// end: the application frees them and the global pointers are cleared, so the forms can be
// made again in the same process (tests, benchmarks).

class TApplication;

void CreateProgramForms(TApplication& application);
void DestroyProgramForms(TApplication& application);
