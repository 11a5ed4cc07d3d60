#pragma once
// The text exports of the library's regions, lists and lines: a table built in memory whose
// numbers read as the C runtime's "%d" and "%f" would print them in the "C" locale, whatever
// locale the process runs under, and which replaces its file atomically.

#include "platform/core/String.h"

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

// "%f": six decimals and a '.', independent of any process locale ("nan", "inf" as printf).
std::string FixedSix(double value);

class TQTextTable
{
public:
    TQTextTable& operator<<(std::string_view text)
    {
        text_.append(text);
        return *this;
    }
    TQTextTable& operator<<(const char* text) { return *this << std::string_view(text); }
    TQTextTable& operator<<(char c)
    {
        text_.push_back(c);
        return *this;
    }
    // "%d" of any integer, bytes included.
    template <std::integral T> TQTextTable& operator<<(T value)
    {
        if constexpr (std::is_signed_v<T>)
            AppendInteger(static_cast<long long>(value));
        else
            AppendInteger(static_cast<unsigned long long>(value));
        return *this;
    }
    // "%f" of the value.
    TQTextTable& Fixed(double value)
    {
        text_.append(FixedSix(value));
        return *this;
    }

    const std::string& Text() const { return text_; }
    // Replaces (or creates) fileName with the table atomically; raises EFCreateError when it
    // cannot be written, the old file unchanged.
    void Save(const String& fileName) const;

private:
    void AppendInteger(long long value);
    void AppendInteger(unsigned long long value);

    std::string text_;
};
