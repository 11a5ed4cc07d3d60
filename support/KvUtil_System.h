#pragma once
// KvUtil system and diagnostic utilities: the machine-wide settings write test, setting a
// progress bar at once, UTF-8 byte strings, and debug output.

#include "platform/core/String.h"

#include <cstdint>
#include <functional>
#include <string>

class TProgressBar;

// True when the machine-wide settings key (a folder below the machine settings root, "\" or
// '/' separating its parts) exists or can be created and can be written. A key created by the
// test stays. Keys that are empty, absolute or hold a ".." part are refused.
bool IsMachineKeyWritable(const String& key);
// The folder below which machine-wide keys live ("/etc/xdg/" unless replaced); Set returns the
// previous root. Tests point it at a temporary folder.
String MachineSettingsRoot();
String SetMachineSettingsRoot(const String& root);

// Sets the position, steps one away from it (down when above the minimum, else up) and back,
// so the bar shows the value at once instead of animating towards it. A null bar is ignored.
void SetProgressBarPosition(TProgressBar* bar, int value);

// UTF-8 byte strings as their own type, so that they never mix with ANSI (Windows-1252) text.
std::u8string ToUtf8Bytes(const String& text);
String Utf8BytesToString(const std::u8string& bytes);
// The bytes decoded as UTF-8, then encoded in Windows-1252 ('?' for characters it lacks).
std::string Utf8BytesToAnsi(const std::u8string& bytes);

// Debug output: each text goes to the installed sink (standard error unless replaced).
using TDebugOutputSink = std::function<void(const String& text)>;
// Installs a sink (an empty one restores standard error) and returns the previous one.
TDebugOutputSink SetDebugOutputSink(TDebugOutputSink sink);

void DebugOutput(const String& text);
void DebugOutput(const wchar_t* text);
void DebugOutput(const std::string& ansiText); // Windows-1252
void DebugOutput(const std::u8string& utf8Text);
void DebugOutput(double value); // FloatToStr: general, 15 digits, the locale's separator
void DebugOutput(float value);
void DebugOutput(int value);
void DebugOutput(long value);
void DebugOutput(unsigned value);
void DebugOutput(unsigned long value);
void DebugOutput(unsigned long long value);
