#pragma once
// The platform's root object class. Every class that the program creates by name or tests by
// class (components, library objects) derives from TObject and declares itself with VX_CLASS,
// so that ClassName() is the exact class name and InheritsFrom() follows the class tree.

#include "platform/core/String.h"

#include <functional>

class TObject
{
public:
    virtual ~TObject() = default;
    virtual String ClassName() const { return L"TObject"; }
    virtual bool InheritsFrom(const String& className) const { return className == L"TObject"; }
};

#define VX_CLASS(Name, Base)                                                                       \
public:                                                                                            \
    String ClassName() const override                                                              \
    {                                                                                              \
        return L## #Name;                                                                          \
    }                                                                                              \
    bool InheritsFrom(const String& className) const override                                      \
    {                                                                                              \
        return className == L## #Name || Base::InheritsFrom(className);                            \
    }

// An event handler: the platform's closure that receives the sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;
