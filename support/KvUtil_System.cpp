// KvUtil system and diagnostic utilities. Machine-wide settings live in folders below a fixed
// system configuration root; a key is a relative folder path there.

#include "support/KvUtil_System.h"

#include "platform/core/SysUtils.h"
#include "platform/core/TextCodec.h"
#include "platform/ui/CommonControls.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace
{
String machineSettingsRoot = L"/etc/xdg/";

TDebugOutputSink& DebugSink()
{
    static TDebugOutputSink sink;
    return sink;
}

void SendDebugText(const String& text)
{
    if (DebugSink())
    {
        DebugSink()(text);
        return;
    }
    const std::string line = ToUtf8(text) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// The key's folder below the root, or "" when the key could leave the root.
String KeyFolder(const String& key)
{
    String relative = StringReplace(key, L"\\", String(1, PathDelim), rfReplaceAll);
    if (relative.empty() || relative.front() == PathDelim)
        return String();
    size_t start = 0;
    while (start <= relative.size())
    {
        const size_t end = std::min(relative.find(PathDelim, start), relative.size());
        if (relative.compare(start, end - start, L"..") == 0)
            return String();
        start = end + 1;
    }
    return IncludeTrailingPathDelimiter(machineSettingsRoot) + relative;
}
} // namespace

bool IsMachineKeyWritable(const String& key)
{
    const String folder = KeyFolder(key);
    if (folder.empty() || !ForceDirectories(folder))
        return false;
    return ::access(ToFileName(folder).c_str(), W_OK | X_OK) == 0;
}

String MachineSettingsRoot()
{
    return machineSettingsRoot;
}

String SetMachineSettingsRoot(const String& root)
{
    return std::exchange(machineSettingsRoot, root);
}

void SetProgressBarPosition(TProgressBar* bar, int value)
{
    if (bar == nullptr)
        return;
    bar->SetPosition(value);
    const int step = static_cast<int>(static_cast<uint32_t>(value) +
                                      (bar->Position() > bar->Min() ? 0xFFFFFFFFu : 1u));
    bar->SetPosition(step);
    bar->SetPosition(value);
}

std::u8string ToUtf8Bytes(const String& text)
{
    const std::string bytes = ToUtf8(text);
    return std::u8string(bytes.begin(), bytes.end());
}

String Utf8BytesToString(const std::u8string& bytes)
{
    return FromUtf8(std::string(bytes.begin(), bytes.end()));
}

std::string Utf8BytesToAnsi(const std::u8string& bytes)
{
    return ToWindows1252(Utf8BytesToString(bytes));
}

TDebugOutputSink SetDebugOutputSink(TDebugOutputSink sink)
{
    return std::exchange(DebugSink(), std::move(sink));
}

void DebugOutput(const String& text)
{
    SendDebugText(text);
}

void DebugOutput(const wchar_t* text)
{
    SendDebugText(text != nullptr ? String(text) : String());
}

void DebugOutput(const std::string& ansiText)
{
    SendDebugText(FromWindows1252(ansiText));
}

void DebugOutput(const std::u8string& utf8Text)
{
    SendDebugText(Utf8BytesToString(utf8Text));
}

void DebugOutput(double value)
{
    SendDebugText(FloatToStr(value));
}

void DebugOutput(float value)
{
    DebugOutput(static_cast<double>(value));
}

void DebugOutput(int value)
{
    SendDebugText(IntToStr(value));
}

void DebugOutput(long value)
{
    SendDebugText(IntToStr(static_cast<int64_t>(value)));
}

void DebugOutput(unsigned value)
{
    SendDebugText(IntToStr(static_cast<int64_t>(value)));
}

void DebugOutput(unsigned long value)
{
    SendDebugText(std::to_wstring(value));
}

void DebugOutput(unsigned long long value)
{
    SendDebugText(std::to_wstring(value));
}
