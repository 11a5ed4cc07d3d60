#pragma once
// Test folders for the KvUtil tests. Before any test runs, HOME, XDG_DATA_HOME and TMPDIR of
// the test process point into one scratch root, so no test touches the real home or /tmp
// folders; the root is removed when the tests end.

#include "platform/core/String.h"
#include "tests/testing/ScratchFolder.h"

// The scratch root, ending with '/'.
String TestRoot();
// A new empty folder below the root, ending with '/'.
String NewScratchFolder();
