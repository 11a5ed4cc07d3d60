#pragma once
// The program's forms in their fixed creation order (the first is the main form), and their
// end: the application frees them and the global pointers are cleared, so the forms can be
// made again in the same process (tests, benchmarks). While the forms live, a wait of the
// platform layer on the user-interface thread shows the hourglass.

class TApplication;

void CreateProgramForms(TApplication& application);
void DestroyProgramForms(TApplication& application);
