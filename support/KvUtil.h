#pragma once
// The utility module KvUtil: every family of the module in one include.

#include "support/KvUtil_Files.h"
#include "support/KvUtil_Folders.h"
#include "support/KvUtil_Forms.h"
#include "support/KvUtil_Ini.h"
#include "support/KvUtil_Log.h"
#include "support/KvUtil_Numbers.h"
#include "support/KvUtil_Pictures.h"
#include "support/KvUtil_Process.h"
#include "support/KvUtil_System.h"
#include "support/Version.h"
