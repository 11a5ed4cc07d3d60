#pragma once
// The platform's exception classes. Message() is the text shown to the user.

#include "platform/core/Object.h"

#include <exception>
#include <new>
#include <string>

class Exception : public std::exception
{
public:
    explicit Exception(String message) : message_(std::move(message)), utf8_(ToUtf8(message_)) {}
    const String& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    String message_;
    std::string utf8_;
};

#define VX_EXCEPTION(Name, Base)                                                                   \
    class Name : public Base                                                                       \
    {                                                                                              \
    public:                                                                                        \
        using Base::Base;                                                                          \
    };

VX_EXCEPTION(EConvertError, Exception)
VX_EXCEPTION(EListError, Exception)
VX_EXCEPTION(EOutOfMemory, Exception)
VX_EXCEPTION(EStreamError, Exception)
VX_EXCEPTION(EFOpenError, EStreamError)
VX_EXCEPTION(EFCreateError, EStreamError)
VX_EXCEPTION(EReadError, EStreamError)
VX_EXCEPTION(EWriteError, EStreamError)
VX_EXCEPTION(EInvalidGraphic, Exception)
VX_EXCEPTION(EInvalidOperation, Exception)
VX_EXCEPTION(EAbort, Exception)
VX_EXCEPTION(EIniFileException, Exception)
VX_EXCEPTION(EThread, Exception)

// The error of a bad index into any of the lists, with the platform's message.
[[noreturn]] inline void ThrowListIndexError(int index)
{
    throw EListError(L"List index out of bounds (" + std::to_wstring(index) + L")");
}

// Runs work and turns the standard library's allocation failure into EOutOfMemory naming what
// was being done, so callers that report Exception also report memory that ran out.
template <class Work> decltype(auto) GuardAllocation(const String& what, Work&& work)
{
    try
    {
        return work();
    }
    catch (const std::bad_alloc&)
    {
        throw EOutOfMemory(what + L": out of memory");
    }
}
