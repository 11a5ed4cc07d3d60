#pragma once
// How the program's process answers the signals the system sends it, set once at start.

// A limit on the size of the files the process writes (ulimit -f) sends SIGXFSZ at the first
// write past it, whose default action ends the program without a word and leaves that write
// torn. Ignored, the write fails with EFBIG instead, and the save is refused with its reason
// and its file left as it was.
void IgnoreFileSizeLimitSignal();
