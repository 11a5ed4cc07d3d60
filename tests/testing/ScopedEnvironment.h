#pragma once
// An environment variable set for the lifetime of one object and put back as it was (set or
// not) afterwards: for tests that point a folder root somewhere of their own.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

class TScopedEnvironmentVariable
{
public:
    TScopedEnvironmentVariable(std::string name, const std::string& value) : name_(std::move(name))
    {
        if (const char* previous = std::getenv(name_.c_str()))
            previous_ = previous;
        ::setenv(name_.c_str(), value.c_str(), 1);
    }
    ~TScopedEnvironmentVariable()
    {
        if (previous_)
            ::setenv(name_.c_str(), previous_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    TScopedEnvironmentVariable(const TScopedEnvironmentVariable&) = delete;
    TScopedEnvironmentVariable& operator=(const TScopedEnvironmentVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};
